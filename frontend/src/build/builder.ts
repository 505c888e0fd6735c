import type { BuildResult, BuildRules, CompilerBuildOptions, Diagnostic } from '../core/buildRules';
import { reason, type OperationContext } from '../editor/context';
import { isDirty, type SourceDocument } from '../editor/document';
import type { Documents } from '../editor/documents';
import type { ProjectModel } from '../project/model';
import { readKey, StorageKeys, writeKey } from '../shell/storage';
import type { BuildBackend } from './backend';
import type { Checker } from './checker';

export const NO_SOURCE_MESSAGE =
  'This project has no source file to build. Create a .mbs file under src/ or choose a run target.';

/**
 * Build and Build and run: which source to build, the request, the reports, the phase and the
 * verified targets. Only one build runs at a time; a second one asked for from the menu or the
 * keyboard while one runs is refused (the buttons are disabled then).
 */
export class Builder {
  private busy = false;
  /** Problems opens by itself after the first failed build of this run of the studio only. */
  private problemsOpened = false;

  constructor(
    private readonly ctx: OperationContext,
    private readonly rules: BuildRules,
    private readonly documents: Documents,
    private readonly project: ProjectModel,
    private readonly backend: BuildBackend,
    private readonly checker: Checker,
  ) {}

  get building(): boolean {
    return this.busy;
  }

  /** The stored compiler options, read once at start. */
  loadOptions(): void {
    this.ctx.store.set({ compilerOptions: this.rules.compilerOptionsRead(readKey(StorageKeys.compilerBuildOptions)) });
  }

  setOptions(patch: Partial<CompilerBuildOptions>): void {
    const next = { ...this.ctx.store.get().compilerOptions, ...patch };
    this.ctx.store.set({ compilerOptions: next });
    writeKey(StorageKeys.compilerBuildOptions, JSON.stringify(next));
  }

  resetOptions(): void {
    const defaults = this.rules.compilerOptionsRead(null);
    this.ctx.store.set({ compilerOptions: defaults });
    writeKey(StorageKeys.compilerBuildOptions, JSON.stringify(defaults));
  }

  optionsBadge(): number {
    return this.rules.compilerOptionsBadge(this.ctx.store.get().compilerOptions);
  }

  /** Builds; answers the result of a successful build, else null. */
  async build(): Promise<BuildResult | null> {
    if (this.busy) {
      this.ctx.report('info', 'A build is already running. Wait for it to finish, then build again.');
      return null;
    }
    this.busy = true;
    try {
      return await this.buildOnce();
    } finally {
      this.busy = false;
    }
  }

  private sameFile(path: string, doc: SourceDocument | null): boolean {
    return doc !== null && doc.path !== null && this.ctx.rules.documentId(path) === this.ctx.rules.documentId(doc.path);
  }

  private async buildOnce(): Promise<BuildResult | null> {
    const { store, rules, report, platform } = this.ctx;
    const desktop = platform.kind === 'desktop';

    let active = store.get().documents.length ? this.documents.active : null;
    let considered: string | null = null;
    if (active) {
      if (isDirty(active) || (active.path === null && desktop)) {
        const id = active.id;
        await this.documents.saveActiveDocument();
        const now = store.get();
        active = this.documents.byId(now.activeDocumentId ?? id) ?? this.documents.byId(id) ?? active;
      }
      considered = active.path ?? active.name;
    }

    const startup = this.project.resolveStartupFile();
    const main = store.get().project.manifest.main;
    const sourcePath = startup.absolutePath ?? considered;
    if (!sourcePath) {
      report('error', NO_SOURCE_MESSAGE);
      return null;
    }
    const name = rules.fileName(sourcePath);
    if (startup.absolutePath && startup.relativePath !== null && startup.relativePath !== main) {
      await this.project.repairStartupFile(startup.relativePath);
    }
    if (startup.absolutePath && !startup.declared && !this.sameFile(startup.absolutePath, active)) {
      report(
        'info',
        main !== ''
          ? `The project's entry point ${main} is not in this project, so building the first source file, ${name}.`
          : `This project records no entry point, so building the first source file, ${name}.`,
      );
    }
    if (!rules.isSourceFile(sourcePath)) {
      report('info', `${name} is a text file and cannot be built.`);
      return null;
    }

    store.set({ phase: 'building', bottomTab: 'output', bottomExpanded: true });
    report('command', `Building ${sourcePath}`);
    if (startup.absolutePath && startup.declared && active && !this.sameFile(startup.absolutePath, active)) {
      report(
        'info',
        `Using the project entry point ${store.get().project.manifest.main}. ${active.name} is not the entry point, so Run does not build it; press ▶ beside it in the project tree to build that one instead.`,
      );
    }

    const state = store.get();
    const target = state.activeTarget;
    const request = this.rules.buildRequest({
      sourcePath,
      target,
      settings: state.settings,
      activeText: active?.content ?? '',
      nesMirroring: state.project.manifest.nesMirroring,
      options: state.compilerOptions,
    });
    let result: BuildResult | null = null;
    let failure: string | undefined;
    try {
      result = await this.backend.build(request);
    } catch (error) {
      failure = reason(error);
    }
    const outcome = this.rules.buildReport(target, store.get().verifiedTargets, result ?? undefined, failure);
    for (const entry of outcome.entries) report(entry.kind, entry.text);
    if (outcome.verifiedChanged) {
      store.set({ verifiedTargets: outcome.verified });
      writeKey(StorageKeys.verifiedTargets, JSON.stringify(outcome.verified));
    }
    // A failed build's problems stand until the next check; a successful build's output may
    // hold size and timing lines that only look like locations.
    if (result && !result.success) {
      this.checker.adoptBuild(this.rules.checkProblems(result, sourcePath), sourcePath);
    }

    if (!result || !result.success) {
      store.set({ phase: 'error' });
      if (!this.problemsOpened) {
        this.problemsOpened = true;
        store.set({ bottomTab: 'problems', bottomExpanded: true });
      }
      return null;
    }
    store.set({ phase: 'idle', lastArtifact: result.artifactPath ?? store.get().lastArtifact });
    await this.emptyMainCheck(sourcePath, name);
    return result;
  }

  /** A MAIN with nothing in it builds fine and shows only the machine's idle screen: say why. */
  private async emptyMainCheck(sourcePath: string, name: string): Promise<void> {
    const { platform, files, rules } = this.ctx;
    let text: string | null = null;
    if (platform.kind === 'desktop') {
      text = await files.read(sourcePath).catch(() => null);
    } else {
      const id = rules.documentId(sourcePath);
      text = this.ctx.store.get().documents.find((d) => d.id === id || d.path === sourcePath)?.content ?? null;
    }
    if (text === null) return;
    const note = this.rules.emptyMainNote(this.rules.blank(text), name);
    if (note) this.ctx.report('info', note);
  }

  async buildAndRun(): Promise<void> {
    const { store, report, core } = this.ctx;
    const result = await this.build();
    if (!result) return;
    const artifact = result.artifactPath ?? store.get().lastArtifact;
    if (!artifact) {
      report('error', 'Build succeeded but no runnable artifact was found.');
      return;
    }
    const state = store.get();
    const target = state.activeTarget;
    const detected = (state.emulators[core.targetFamily(target)] ?? []).map((e) => e.path);
    const request = this.rules.runRequest(artifact, target, state.settings, detected);
    let note: string | null;
    try {
      note = await this.backend.run(request);
    } catch (error) {
      store.set({ phase: 'error' });
      report('error', `Could not launch emulator: ${reason(error)}`);
      return;
    }
    store.set({ phase: 'running' });
    report('success', `Launched ${artifact} for ${core.targetLabel(target)}.`);
    if (note) report('info', note);
  }

  /** Opens the problem's file when needed and selects the problem's place in it. */
  async openProblem(problem: Diagnostic): Promise<void> {
    const { store, rules } = this.ctx;
    const docs = store.get().documents;
    let doc: SourceDocument | undefined;
    if (problem.filePath) {
      const id = rules.documentId(problem.filePath);
      const unsaved = this.checker.unsavedAt(problem.filePath);
      doc = docs.find((d) => d.id === id || d.path === problem.filePath || d.id === unsaved);
      if (!doc && store.get().platformKind === 'desktop') {
        [doc] = await this.documents.openTextFiles([problem.filePath]);
      }
    } else {
      doc = docs.find((d) => d.name === problem.fileName) ?? this.documents.active ?? undefined;
    }
    if (!doc) return;
    this.documents.activate(doc.id);
    this.documents.requestReveal(
      doc.id,
      problem.lineNumber,
      problem.startColumn,
      Math.max(problem.endColumn, problem.startColumn + 1),
    );
  }
}
