import type { BuildResult, BuildRules, CheckResult, CompilerBuildOptions } from '../core/buildRules';
import type { Platform } from '../platform';
import type { ProjectFiles } from '../project/backend';

/** Where builds, checks and launches go: the back end, or the browser preview's simulation. */
export interface BuildBackend {
  build(request: Record<string, unknown>): Promise<BuildResult>;
  check(request: Record<string, unknown>): Promise<CheckResult>;
  /** Answers the launch note, or null. */
  run(request: Record<string, unknown>): Promise<string | null>;
}

export function desktopBuildBackend(platform: Platform, files: ProjectFiles): BuildBackend {
  return {
    // A build writes its products into the project: counted as the studio's own writes so the
    // project watcher does not report them as changes from outside.
    build: (request) => files.own<BuildResult>('build_source', { request }),
    check: (request) => platform.invoke<CheckResult>('check_source', { request }),
    run: async (request) => {
      const note = await platform.invoke<unknown>('run_artifact', { request });
      return typeof note === 'string' ? note : null;
    },
  };
}

const wait = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Without a back end nothing is compiled: a build answers what the real one would have run. */
export function previewBuildBackend(rules: BuildRules, options: () => CompilerBuildOptions): BuildBackend {
  return {
    async build(request) {
      await wait(900);
      const source = String(request.sourcePath ?? '');
      const target = typeof request.target === 'string' && request.target !== '' ? request.target : 'c64';
      const outputType = typeof request.outputType === 'string' ? request.outputType : null;
      const slash = Math.max(source.lastIndexOf('/'), source.lastIndexOf('\\'));
      const folder = slash >= 0 ? source.slice(0, slash + 1) : '';
      return {
        success: true,
        command: rules.previewBuildCommand(source, target, outputType, options()),
        stdout: `Browser preview: simulated ${target} build completed.`,
        stderr: '',
        artifactPath: source.replace(/\.mbs$/i, '.prg'),
        assemblyPath: request.keepAssembly === true ? `${folder}assembly/generated.asm` : null,
      };
    },
    check: async () => ({ success: true, stdout: '', stderr: '' }),
    async run() {
      await wait(500);
      return null;
    },
  };
}
