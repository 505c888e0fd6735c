import type { Core } from './index';

/** Typed doors to core's rules for building, checking and running from the interface. */

export type Severity = 'error' | 'warning';

/** One problem: from the compiler's output or the live check. */
export interface Diagnostic {
  lineNumber: number;
  startColumn: number;
  endColumn: number;
  message: string;
  severity: Severity;
  filePath?: string;
  fileName?: string;
}

export interface CompilerBuildOptions {
  optimize: 'default' | 'speed' | 'size';
  arrayBase: '0' | '1';
  region: '' | 'REGION_NTSC' | 'REGION_PAL';
  debug: boolean;
  showWarnings: boolean;
  timings: boolean;
  sizeReport: boolean;
}

export interface BuildResult {
  success: boolean;
  command: string;
  stdout: string;
  stderr: string;
  artifactPath: string | null;
  assemblyPath: string | null;
}

export interface CheckResult {
  success: boolean;
  stdout: string;
  stderr: string;
  temporarySourcePath?: string;
}

export interface BuildReportEntry {
  kind: 'success' | 'info' | 'error' | 'command';
  text: string;
}

export interface BuildReport {
  entries: BuildReportEntry[];
  verified: string[];
  verifiedChanged: boolean;
}

export function buildRules(core: Core) {
  const call = <T>(name: string, args: object = {}) => core.call<T>(name, args);
  return {
    parseCompilerOutput: (output: string) => call<Diagnostic[]>('parseCompilerOutput', { output }),
    checkProblems: (result: { stdout?: string; stderr?: string; success: boolean }, sourcePath: string, temporarySourcePath?: string) =>
      call<Diagnostic[]>('checkProblems', {
        stdout: result.stdout ?? '',
        stderr: result.stderr ?? '',
        success: result.success,
        sourcePath,
        temporarySourcePath,
      }),
    mergeProblems: (live: Diagnostic[], compiler: Diagnostic[]) => call<Diagnostic[]>('mergeProblems', { live, compiler }),
    sortProblems: (diagnostics: Diagnostic[]) => call<Diagnostic[]>('sortProblems', { diagnostics }),
    /** The live check of a source as it stands: core blanks its block comments first. */
    liveCheck: (text: string, filePath?: string) => call<Diagnostic[]>('liveProblems', { text, filePath, blankComments: true }),
    /** `text` must already have its block comments blanked. */
    emptyMainNote: (text: string, fileName: string) => call<string | null>('emptyMainNote', { text, fileName }),
    blank: (text: string) => call<string>('languageBlank', { text }),
    compilerOptionsRead: (text: string | null) => call<CompilerBuildOptions>('compilerOptionsRead', { text }),
    compilerOptionsBadge: (options: CompilerBuildOptions) => call<number>('compilerOptionsBadge', { options }),
    previewBuildCommand: (source: string, target: string | undefined, outputType: string | null, options: CompilerBuildOptions) =>
      call<string>('previewBuildCommand', { source, target, outputType: outputType ?? undefined, options }),
    verifiedTargetsRead: (text: string | null) => call<string[]>('verifiedTargetsRead', { text }),
    outputTypeFor: (text: string, target: string) => call<string | null>('outputTypeFor', { text, target }),
    buildRequest: (args: {
      sourcePath: string;
      target: string;
      settings: object;
      activeText?: string;
      nesMirroring?: unknown;
      options: CompilerBuildOptions;
    }) => call<Record<string, unknown>>('buildRequest', args),
    checkRequest: (sourcePath: string, content: string, settings: object, target: string) =>
      call<Record<string, unknown>>('checkRequest', { sourcePath, content, settings, target }),
    runRequest: (artifactPath: string, target: string, settings: object, detected: string[]) =>
      call<Record<string, unknown>>('runRequest', { artifactPath, target, settings, detected }),
    buildReport: (target: string, verified: string[], result?: BuildResult, error?: string) =>
      call<BuildReport>('buildReport', { result, error, target, verified }),
  };
}

export type BuildRules = ReturnType<typeof buildRules>;
