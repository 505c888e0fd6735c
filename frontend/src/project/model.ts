import type { AssetListName, ManifestEditStep, ManifestState, Manifest, Rules } from '../core/rules';
import { reason, type OperationContext } from '../editor/context';
import type { SourceDocument } from '../editor/document';
import type { Documents } from '../editor/documents';
import type { ProjectState } from '../shell/state';
import { readKey, removeKey, StorageKeys, writeKey } from '../shell/storage';

/** The folders every project has, written with a .gitkeep so they survive version control. */
const KEPT_FOLDERS = ['sprites', 'charsets', 'tiles', 'shapes', 'sound', 'music', 'generated', 'build'];

export const PROJECT_FILTERS = [
  { name: 'Marrow files', extensions: ['marrow', 'mbs', 'mbi', 'bas', '64c'] },
  {
    name: 'Text files',
    extensions: ['asm', 'cfg', 'csv', 'h', 'hpp', 'inc', 'ini', 'json', 'lst', 'log', 'map', 'markdown', 'md', 'rst', 's', 'sym', 'toml', 'txt', 'xml', 'yaml', 'yml'],
  },
];

/** The project state of a manifest text that core has already checked. */
export function projectStateOf(text: string, rest: Omit<ProjectState, 'manifestText' | 'manifest'>): ProjectState {
  return { manifestText: text, manifest: JSON.parse(text) as Manifest, ...rest };
}

/** The project model: the manifest, its path and files, and every operation on them. */
export class ProjectModel {
  /** The parent folder of the last project created since the studio started. */
  rememberedParent: string | null = null;
  /** Bumped by each asset rename, so a poll that began before one does not undo it. */
  assetRenames = 0;
  /** Bumped whenever another project becomes current, so late answers for the old one are dropped. */
  generation = 0;

  constructor(
    private readonly ctx: OperationContext,
    private readonly documents: Documents,
  ) {}

  get state(): ProjectState {
    return this.ctx.store.get().project;
  }

  get manifest(): Manifest {
    return this.state.manifest;
  }

  /** The default project's state, with the stored recent list. */
  static initialState(ctx: Pick<OperationContext, 'rules'>): ProjectState {
    return projectStateOf(ctx.rules.manifestDefault(), {
      manifestPath: null,
      files: [],
      recent: ctx.rules.recentRead(readKey(StorageKeys.recentProjects)),
    });
  }

  private setManifestText(text: string): void {
    const manifest = JSON.parse(text) as Manifest;
    this.ctx.store.set((s) => ({ project: { ...s.project, manifestText: text, manifest }, activeTarget: manifest.target }));
  }

  /** Applies edits to the manifest in memory; answers whether anything changed. */
  edit(edits: ManifestEditStep[]): boolean {
    const next = this.ctx.rules.manifestEdit(this.state.manifestText, edits);
    if (next.changed) this.setManifestText(next.text);
    return next.changed;
  }

  private folderIfAbsent(): ManifestEditStep[] {
    const path = this.state.manifestPath;
    return path ? [{ path: ['folder'], value: this.ctx.rules.projectFolder(path), ifAbsent: true }] : [];
  }

  /** Writes the whole manifest to its path; throws the back end's error. Nothing without a path. */
  async writeManifest(): Promise<void> {
    const path = this.state.manifestPath;
    if (!path) return;
    await this.ctx.files.save(path, this.state.manifestText);
  }

  private setRecent(recent: ProjectState['recent']): void {
    writeKey(StorageKeys.recentProjects, JSON.stringify(recent));
    this.ctx.store.set((s) => ({ project: { ...s.project, recent } }));
  }

  private rememberProject(path: string, name: string): void {
    writeKey(StorageKeys.lastProject, path);
    this.setRecent(this.ctx.rules.recentAdd(this.state.recent, path, name));
  }

  forgetRecent(path: string): void {
    this.setRecent(this.ctx.rules.recentRemove(this.state.recent, path));
  }

  /** Makes a manifest current; the watchers start over for it. */
  private makeCurrent(text: string, manifestPath: string | null, files: string[]): void {
    this.generation++;
    this.ctx.files.suppressNextPoll = true;
    const recent = this.state.recent;
    const project = projectStateOf(text, { manifestPath, files, recent });
    // Another project's hits would resolve against this one's folder; a search still running
    // is overtaken too (its answer sees a newer sequence).
    const search = { query: '', result: null, pending: false, sequence: this.ctx.store.get().search.sequence + 1, projectPath: null };
    this.ctx.store.set({ project, activeTarget: project.manifest.target, diskChanged: [], search });
  }

  private join(folder: string, relative: string): string {
    return this.ctx.rules.resolveProjectPath(`${folder}/x.marrow`, relative) ?? `${folder}/${relative}`;
  }

  /** Writes a .gitkeep into each standard folder, all at once. */
  private async ensureFolders(folder: string): Promise<void> {
    await Promise.all(KEPT_FOLDERS.map((name) => this.ctx.files.save(this.join(folder, `${name}/.gitkeep`), '')));
  }

  async createProject(parentFolder: string, name: string, targetId: string, empty: boolean): Promise<void> {
    const { rules, files, report, platform, store } = this.ctx;
    store.set({ newProjectOpen: false });
    if (!(await this.documents.switchGuard('creating a new project'))) return;
    const { folder, manifestPath } = rules.newProjectPaths(parentFolder, name);
    const text = rules.manifestNew(name, targetId, folder, empty);
    const mainPath = `${folder}/src/main.mbs`;
    let mainText = empty ? null : rules.starterSource(targetId);
    if (platform.kind === 'desktop') {
      // Never replace a project or a source that is already there without asking.
      const existing = await files.read(manifestPath).then(() => true, () => false);
      if (existing) {
        const replace = await platform.ask({
          title: 'New Project',
          message: `${manifestPath} already exists. Replace this project's manifest with a new one? Its source files are kept.`,
          kind: 'warning',
        });
        if (!replace) {
          report('info', `Kept the existing project at ${manifestPath}; nothing was created.`);
          return;
        }
      }
      let keepMain = false;
      if (mainText !== null) {
        const oldMain = await files.read(mainPath).catch(() => null);
        if (oldMain !== null) {
          mainText = oldMain;
          keepMain = true;
        }
      }
      try {
        if (mainText === null) await files.save(`${folder}/src/.gitkeep`, '');
        else if (!keepMain) await files.save(mainPath, mainText);
        await this.ensureFolders(folder);
        await files.save(manifestPath, text);
      } catch (error) {
        report('error', `Could not create project: ${reason(error)}`);
        return;
      }
    }
    const desktop = platform.kind === 'desktop';
    this.makeCurrent(text, desktop ? manifestPath : null, []);
    if (mainText !== null) {
      const doc = desktop
        ? this.documents.fromDisk(mainPath, mainText)
        : { id: 'untitled:main.mbs', path: null, name: 'main.mbs', content: mainText, savedContent: mainText };
      this.documents.replaceAll([doc], doc.id);
    } else {
      this.documents.replaceAll([], null);
    }
    if (desktop) this.rememberProject(manifestPath, name);
    this.rememberedParent = parentFolder.replace(/[\\/]$/, '');
    report(
      'success',
      empty ? `Created empty project ${name}. Add a source file under src/ to build it.` : 'Created a new Untitled Project.',
    );
  }

  /** Reads and checks a manifest; throws the user's sentence. */
  private async readManifest(path: string): Promise<ManifestState> {
    const text = await this.ctx.files.read(path);
    return this.ctx.rules.manifestRead(text, path);
  }

  /** Picks the folder to open from when the project may have moved (see openProject). */
  private async movedFrom(path: string, manifest: Manifest): Promise<string | null> {
    const { rules, files } = this.ctx;
    const c = rules.projectFolder(path);
    const u = typeof manifest.folder === 'string' ? manifest.folder.replace(/[\\/]+$/, '') : '';
    if (u === '' || u === c) return null;
    const identity = rules.recentIdentity(path);
    const fromRecent = this.state.recent.some((r) => rules.recentIdentity(r.path) === identity);
    if (!fromRecent) return null;
    const ownFolderHasProject = await files
      .list(path)
      .then((listing) => rules.resolveStartupFile(manifest.main, listing, path).relativePath !== null)
      .catch(() => false);
    if (ownFolderHasProject) return null;
    const moved = `${u}/${rules.fileName(path)}`;
    return (await files.read(moved).then(() => true, () => false)) ? u : null;
  }

  async openProject(path: string, announce = true): Promise<boolean> {
    const { rules, files, report } = this.ctx;
    let state: ManifestState;
    let manifestPath = path;
    try {
      state = await this.readManifest(path);
      const moved = await this.movedFrom(path, state.manifest);
      if (moved !== null) {
        manifestPath = `${moved}/${rules.fileName(path)}`;
        if (announce) report('info', `${state.manifest.name} has moved; opening it from ${moved}.`);
        state = await this.readManifest(manifestPath);
      }
    } catch (error) {
      if (announce) report('error', `Could not open project: ${reason(error)}`);
      return false;
    }
    const name = state.manifest.name;
    this.makeCurrent(state.text, manifestPath, []);
    const generation = this.generation;
    this.rememberProject(manifestPath, name);
    const folder = rules.projectFolder(manifestPath);
    try {
      if (state.changed) await this.writeManifest();
      await this.ensureFolders(folder);
    } catch (error) {
      report('error', `Could not update the project manifest: ${reason(error)}`);
    }

    let listing: string[] = [];
    let listingError: string | undefined;
    try {
      listing = await files.list(manifestPath);
    } catch (error) {
      listingError = reason(error);
    }
    const sources = listing.filter((p) => rules.isSourceFile(p));
    // Read in parallel, but collected in the listing's (path) order, so the files the report
    // names are the same at every opening.
    const failed: (string | null)[] = sources.map(() => null);
    const reads = await Promise.all(
      sources.map(async (relative, index) => {
        const absolute = rules.resolveProjectPath(manifestPath, relative) ?? relative;
        try {
          return this.documents.fromDisk(absolute, await files.read(absolute));
        } catch (error) {
          failed[index] = `${relative}: ${reason(error)}`;
          return null;
        }
      }),
    );
    const failures = failed.filter((f): f is string => f !== null);
    if (generation !== this.generation) return false;
    const docs = reads.filter((d): d is SourceDocument => d !== null);
    const main = rules.resolveStartupFile(state.manifest.main, listing, manifestPath).relativePath;
    const first = docs.findIndex((d) => d.relativePath === main);
    if (first > 0) docs.unshift(...docs.splice(first, 1));
    this.ctx.store.set((s) => ({ project: { ...s.project, files: listing } }));
    this.documents.replaceAll(docs, docs[0]?.id ?? null);
    if (announce) {
      report('success', `Opened project ${name}`);
      for (const line of rules.openProjectReport(name, sources.length, failures, listingError)) report(line.kind, line.text);
    }
    return true;
  }

  /** Project → Open, the recent list and dropped manifests: the switch guard, then open. */
  async openWithGuard(path: string): Promise<boolean> {
    if (!(await this.documents.switchGuard(`opening ${this.ctx.rules.fileName(path)}`))) return false;
    return this.openProject(path, true);
  }

  async openProjectDialog(): Promise<void> {
    const { dialogs, report, platform } = this.ctx;
    if (platform.kind !== 'desktop') {
      report('info', 'Open Project is available in the installed desktop application.');
      return;
    }
    const chosen = await dialogs.openFile('openProject', await this.ctx.projectsFolder(), {
      title: 'Open project',
      filters: PROJECT_FILTERS,
    });
    if (!chosen?.length) return;
    const path = chosen[0];
    if (!path.toLowerCase().endsWith('.marrow')) {
      report('error', 'Choose a .marrow project file.');
      return;
    }
    await this.openWithGuard(path);
  }

  async openRecent(path: string): Promise<void> {
    if (this.ctx.platform.kind !== 'desktop') {
      this.ctx.report('info', 'Recent projects are available in the installed desktop application.');
      return;
    }
    if (!(await this.documents.switchGuard(`opening ${this.ctx.rules.fileName(path)}`))) return;
    if (!(await this.openProject(path, true))) this.forgetRecent(path);
  }

  async restoreLastProject(): Promise<void> {
    const path = readKey(StorageKeys.lastProject);
    if (!path || this.ctx.platform.kind !== 'desktop') return;
    if (await this.openProject(path, false)) {
      this.ctx.report('success', 'Restored the last open project.');
      return;
    }
    removeKey(StorageKeys.lastProject);
    this.forgetRecent(path);
    this.ctx.report('info', 'The last project could not be restored; it may have been moved or deleted.');
  }

  async saveProject(): Promise<void> {
    const { rules, files, dialogs, report, platform } = this.ctx;
    let path = this.state.manifestPath;
    const firstSave = path === null;
    if (!path) {
      if (platform.kind !== 'desktop') {
        report('info', 'Save Project is available in the installed desktop application.');
        return;
      }
      const suggestion = await this.documents.suggestedPath(rules.projectFileName(this.manifest.name), false);
      path = await dialogs.saveFile('saveProject', suggestion, {
        title: 'Save project',
        filters: [{ name: 'Marrow project', extensions: ['marrow'] }],
      });
      if (!path) return;
    }
    const folder = rules.projectFolder(path);
    try {
      if (firstSave) {
        const mainPath = rules.resolveProjectPath(path, 'src/main.mbs') ?? `${folder}/src/main.mbs`;
        const text = this.documents.active?.content ?? '';
        await files.save(mainPath, text);
        await this.ensureFolders(folder);
        this.edit([{ path: ['main'], value: 'src/main.mbs' }]);
        this.ctx.store.set((s) => ({ project: { ...s.project, manifestPath: path } }));
        const doc = this.documents.fromDisk(mainPath, text);
        this.documents.replaceAll([doc], doc.id);
      }
      this.edit([{ path: ['folder'], value: folder, ifAbsent: true }]);
      await files.save(path, this.state.manifestText);
    } catch (error) {
      report('error', `Could not save project: ${reason(error)}`);
      return;
    }
    if (firstSave) this.generation++;
    this.ctx.store.set((s) => ({ project: { ...s.project, manifestPath: path } }));
    this.rememberProject(path, this.manifest.name);
    report('success', `Saved project ${path}`);
  }

  async renameProject(): Promise<void> {
    const { platform, report } = this.ctx;
    const answer = await platform.prompt({ title: 'Rename project', defaultValue: this.manifest.name });
    const name = answer?.trim() ?? '';
    if (name === '' || name === this.manifest.name) return;
    this.edit([{ path: ['name'], value: name }, ...this.folderIfAbsent()]);
    const path = this.state.manifestPath;
    if (path) {
      this.setRecent(this.ctx.rules.recentRename(this.state.recent, path, name));
      try {
        await this.writeManifest();
      } catch (error) {
        report('error', `Could not save project rename: ${reason(error)}`);
        return;
      }
    }
    report('success', `Renamed project to ${name}`);
  }

  async setActiveTarget(targetId: string): Promise<void> {
    const { rules, report } = this.ctx;
    const next = rules.manifestActivateTarget(this.state.manifestText, targetId);
    this.setManifestText(next.text);
    const withFolder = this.edit(this.folderIfAbsent());
    if ((next.changed || withFolder) && this.state.manifestPath) {
      try {
        await this.writeManifest();
      } catch (error) {
        report('error', `Could not save build target: ${reason(error)}`);
        return;
      }
      report('info', `Build target set to ${this.ctx.core.targetLabel(targetId)}.`);
    }
  }

  resolveStartupFile() {
    return this.ctx.rules.resolveStartupFile(this.manifest.main, this.state.files, this.state.manifestPath);
  }

  /** Before a build: the manifest names the file that will really be built. */
  async repairStartupFile(relativePath: string): Promise<void> {
    const old = this.manifest.main;
    if (relativePath === old) return;
    this.edit([{ path: ['main'], value: relativePath }, ...this.folderIfAbsent()]);
    try {
      await this.writeManifest();
    } catch (error) {
      this.ctx.report('error', `Could not update the project entry point: ${reason(error)}`);
      return;
    }
    this.ctx.report('info', this.ctx.rules.startupRepairMessage(old, relativePath));
  }

  async setStartupFile(absolutePath: string): Promise<void> {
    const { rules, report } = this.ctx;
    const manifestPath = this.state.manifestPath;
    if (!manifestPath) {
      report('info', 'Save the project first, then choose a run target.');
      return;
    }
    const relative = rules.relativisePath(manifestPath, absolutePath) ?? rules.fileName(absolutePath);
    this.edit([{ path: ['main'], value: relative }, ...this.folderIfAbsent()]);
    try {
      await this.writeManifest();
    } catch (error) {
      report('error', `Could not update the project manifest: ${reason(error)}`);
      return;
    }
    report('success', `${rules.fileName(absolutePath)} will be built when you run.`);
  }

  async onFilesDeleted(relativePaths: string[]): Promise<void> {
    const { rules, report } = this.ctx;
    const after = rules.startupAfterDelete(this.manifest.main, relativePaths, this.state.files);
    if (!after.affected) return;
    this.edit([{ path: ['main'], value: after.main }, ...this.folderIfAbsent()]);
    try {
      await this.writeManifest();
    } catch (error) {
      report('error', `Could not update the project manifest: ${reason(error)}`);
    }
    if (after.message) report('info', after.message);
  }

  async addAssetPath(list: AssetListName, relativePath: string): Promise<void> {
    const current = this.manifest.assets[list] ?? [];
    if (current.includes(relativePath)) return;
    this.edit([{ path: ['assets', list], value: [...current, relativePath] }, ...this.folderIfAbsent()]);
    try {
      await this.writeManifest();
    } catch (error) {
      this.ctx.report('error', `Could not update the project manifest: ${reason(error)}`);
    }
  }

  /** Takes a path out of a manifest asset list and writes the manifest; false when that failed. */
  async removeAssetPath(list: AssetListName, relativePath: string): Promise<boolean> {
    const current = this.manifest.assets[list] ?? [];
    if (!current.includes(relativePath)) return true;
    this.edit([{ path: ['assets', list], value: current.filter((p) => p !== relativePath) }, ...this.folderIfAbsent()]);
    try {
      await this.writeManifest();
      return true;
    } catch (error) {
      this.ctx.report('error', `Could not update the project manifest: ${reason(error)}`);
      return false;
    }
  }

  /** The project's Atari 7800 colour table, or the default. */
  atari7800Table(): number[][] {
    return this.ctx.rules.atari7800ReadTable(this.state.manifestText) ?? this.ctx.rules.atari7800DefaultTable();
  }

  async setAtari7800Table(table: number[][]): Promise<void> {
    const next = this.ctx.rules.atari7800WriteTable(this.state.manifestText, table);
    if (!next.changed) return;
    this.setManifestText(next.text);
    this.edit(this.folderIfAbsent());
    try {
      await this.writeManifest();
    } catch (error) {
      this.ctx.report('error', `Could not update the project manifest: ${reason(error)}`);
    }
  }

  /** The asset lists as the disk has them; written when they differ. Used by the project watcher. */
  /** The last rebuild: a poll of an unchanged project asks with the same files every time. */
  private rebuiltFor: { key: string; lists: ReturnType<Rules['rebuildAssetLists']> } | null = null;

  async syncAssetLists(paths: string[], renamesAtPollStart: number): Promise<void> {
    const key = paths.join('\n');
    if (this.rebuiltFor?.key !== key) this.rebuiltFor = { key, lists: this.ctx.rules.rebuildAssetLists(paths) };
    const rebuilt = this.rebuiltFor.lists;
    if (renamesAtPollStart !== this.assetRenames) return;
    const assets = this.manifest.assets;
    const edits: ManifestEditStep[] = [];
    for (const [list, value] of Object.entries(rebuilt) as [AssetListName, string[]][]) {
      const old = assets[list] ?? [];
      if (old.length !== value.length || old.some((p, i) => p !== value[i])) edits.push({ path: ['assets', list], value });
    }
    if (edits.length === 0) return;
    this.edit([...edits, ...this.folderIfAbsent()]);
    try {
      await this.writeManifest();
    } catch (error) {
      this.ctx.report('error', `Could not update the project manifest: ${reason(error)}`);
    }
  }
}
