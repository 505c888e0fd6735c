import type { AssetListName } from '../../core/rules';
import { reason, type OperationContext } from '../../editor/context';
import type { Documents } from '../../editor/documents';
import type { ProjectModel } from '../../project/model';
import { keeping, type Keeping } from '../../shell/keeping';
import type { OutputKind } from '../../shell/state';
import { assetRules, markerHead, type AssetKind, type AssetRules } from './assets';

/** What an exporter tells the common include writer: its kind, machine, name rule and wording. */
export interface IncludeExport {
  kind: AssetKind;
  /** The machine its own marker names; null classifies by kind alone. */
  target: string | null;
  /** The typed name as a path under src/ with ".mbi", or null when the exporter refuses it. */
  normalise(name: string): string | null;
  refusal: string;
  /** "C64 sprite include": the success reads "Created <what> src/<name>". */
  what: string;
  /** "C64 sprite include": the failure reads "Could not create <failureWhat>: <error>". */
  failureWhat: string;
  /** What the success says after the path (" from 2 selected sound assets."). */
  successTail?: string;
}

/** What a workshop tells the common save: where its assets live and what they are called. */
export interface AssetSave {
  /** The file the workshop was opened from or last saved to; null for a first save. */
  currentPath: string | null;
  /** The project folder's asset folder and default file name, e.g. "sprites/sprite.c64sprite.json". */
  defaultRelative: string;
  dialogKey: string;
  extensions: string[];
  list: AssetListName;
  /** "sprite asset": "Saved sprite asset <path>". */
  label: string;
  /** Where a failure is worded apart ("sound asset" beside "C64 SID sound asset"); else the label. */
  failureLabel?: string;
  text: string;
  /** Auto-save reports nothing. */
  silent?: boolean;
}

/** What a workshop's New dialog says, each message whole but for what follows it. */
export interface CreateWording {
  /** "Create or open a project before creating a sprite." */
  noProject: string;
  /** "Sprite names cannot contain folder separators." */
  separator: string;
  /** "Created new sprite": followed by the relative path. */
  success: string;
  /** "Could not create sprite": followed by ": <error>". */
  failure: string;
}

/** A blank asset for the common create: where it goes and what the workshop says about it. */
export interface AssetCreate {
  typedName: string;
  folder: string;
  suffix: string;
  list: AssetListName;
  text: string;
  /** Where the blank asset is named after its file ("level" for level.c64tilemap.json): its text for that file name. */
  textFor?(fileName: string): string;
  wording: CreateWording;
}

/** An asset file of the project, read for an export's source list. */
export interface ProjectAsset {
  path: string;
  relativePath: string;
  fileName: string;
  text: string;
}

/** An asset a workshop is asked to open: its path and text. */
export interface AssetToOpen {
  path: string;
  text: string;
}

/** The asset file a workshop on screen holds, and what a rename or a deletion does to it. */
export interface HeldAsset {
  path: string;
  moved(to: string): void;
  /** "The deleted sprite was closed in the Sprite Workshop." */
  deletedMessage: string;
}

/** A file dropped or imported for the Music Workshop: its bytes, or the read's failure. */
export interface MusicDrop {
  request: number;
  name: string;
  bytes: Uint8Array;
  error: string | null;
}

/**
 * Work brought back after a crash, for the workshop that mounts next: its file when that is
 * still there (else null: a new asset), its kept text (null when it could not be read: a blank
 * asset), and the message for the status line. It opens unsaved: nothing is written to the
 * project until the user saves.
 */
export interface RecoveredAsset {
  path: string | null;
  text: string | null;
  message: string;
}

/**
 * The operations the main window hands every workshop: write a generated include through the
 * overwrite guard, list existing includes of a kind, save and create assets with the
 * manifest's asset lists kept in step, and list the project's assets of a list.
 */
export class WorkshopOperations {
  readonly rules: AssetRules;
  /** Set by openWorkshop for the workshop that mounts next. */
  pendingAsset: AssetToOpen | null = null;
  /** A module or sample handed to the Music Workshop by an import or a drop; its number counts up. */
  pendingMusicDrop: MusicDrop | null = null;
  private musicDrops = 0;
  /** Where the workshops keep unsaved work against a crash. */
  keeping: Keeping = keeping();
  /** Set by openRecovered for the workshop that mounts next. */
  pendingRecovered: RecoveredAsset | null = null;
  private sessions = 0;

  constructor(
    private readonly ctx: OperationContext,
    private readonly documents: Documents,
    private readonly project: ProjectModel,
  ) {
    this.rules = assetRules(ctx.core);
  }

  get desktop(): boolean {
    return this.ctx.platform.kind === 'desktop';
  }

  /** The open project's manifest path: exports and listings need one and the back end. */
  get manifestPath(): string | null {
    return this.desktop ? this.ctx.store.get().project.manifestPath : null;
  }

  /** The project's eight Atari 7800 colour RAM rows (background, then three colours), or the defaults. */
  atari7800Table(): number[][] | null {
    return this.manifestPath ? this.project.atari7800Table() : null;
  }

  /** Writes the table into the manifest; the 7800 workshops share it. */
  setAtari7800Table(table: number[][]): Promise<void> {
    return this.project.setAtari7800Table(table);
  }

  get projectFolder(): string | null {
    const m = this.manifestPath;
    return m ? this.ctx.rules.projectFolder(m) : null;
  }

  resolve(relative: string): string | null {
    const m = this.manifestPath;
    return m ? this.ctx.rules.resolveProjectPath(m, relative) : null;
  }

  /** The project-relative path of a file inside the project folder, else null. */
  relative(path: string): string | null {
    const m = this.manifestPath;
    return m ? this.ctx.rules.relativisePath(m, path, true) : null;
  }

  fileName(path: string): string {
    return this.ctx.rules.fileName(path);
  }

  /** A line in the Output log, for what a workshop reports beyond the common operations. */
  report(kind: OutputKind, text: string): void {
    this.ctx.report(kind, text);
  }

  /** A file's text; throws the back end's error. */
  readText(path: string): Promise<string> {
    return this.ctx.files.read(path);
  }

  private async readOrNull(path: string): Promise<string | null> {
    try {
      return await this.ctx.files.read(path);
    } catch {
      return null;
    }
  }

  /** The last segments of the project's generated includes of one kind, sorted. */
  async listIncludes(kind: AssetKind): Promise<string[]> {
    const m = this.manifestPath;
    if (!m) return [];
    const candidates = this.rules.includeCandidates(await this.ctx.files.list(m));
    // Only the head reaches core: the reader sees no further, and whole includes would be
    // copied into core on this thread for nothing.
    const files = await Promise.all(
      candidates.map(async (relativePath) => {
        const path = this.resolve(relativePath);
        const text = path ? await this.readOrNull(path) : null;
        return { path: relativePath, text: text === null ? null : markerHead(text) };
      }),
    );
    return this.rules.includesOfKind(files, kind);
  }

  /** Every .mbi under src/, relative to src/ and unread: for an include that carries no marker. */
  async listAllIncludes(): Promise<string[]> {
    const m = this.manifestPath;
    if (!m) return [];
    return this.rules.includesUnderSrc(await this.ctx.files.list(m));
  }

  /** The project's assets of one manifest list whose names end in one of the suffixes. */
  async listAssets(list: AssetListName, suffixes: string[]): Promise<ProjectAsset[]> {
    const m = this.manifestPath;
    if (!m) return [];
    const listed = this.ctx.store.get().project.manifest.assets[list] ?? [];
    const wanted = listed.filter((p) => suffixes.some((s) => p.toLowerCase().endsWith(s)));
    const read = await Promise.all(
      wanted.map(async (relativePath) => {
        const path = this.resolve(relativePath);
        const text = path ? await this.readOrNull(path) : null;
        return path && text !== null ? { path, relativePath, fileName: this.fileName(path), text } : null;
      }),
    );
    return read.filter((a): a is ProjectAsset => a !== null);
  }

  /** Writes a generated include under src/; the path written, or null when refused or failed. */
  async writeInclude(include: IncludeExport, typedName: string, text: string): Promise<string | null> {
    const { report } = this.ctx;
    if (!this.manifestPath) return null;
    const name = include.normalise(typedName);
    if (!name) {
      report('error', include.refusal);
      return null;
    }
    const shown = `src/${name}`;
    const path = this.resolve(shown);
    if (!path) {
      report('error', include.refusal);
      return null;
    }
    const existing = await this.readOrNull(path);
    const verdict = this.rules.verdict(existing, include.kind, shown, include.target);
    if (!verdict.allowed) {
      report('error', verdict.message);
      return null;
    }
    if (verdict.state === 'safe' && existing !== text) {
      if (!(await this.ctx.platform.ask({ title: 'Replace include', message: verdict.message, kind: 'warning' }))) return null;
    }
    try {
      await this.ctx.files.save(path, text);
    } catch (error) {
      report('error', `Could not create ${include.failureWhat}: ${reason(error)}`);
      return null;
    }
    this.showClean(path, text);
    report('success', `Created ${include.what} ${shown}${include.successTail ?? ''}`);
    return path;
  }

  /** Opens a written file as a clean document, replacing one of the same path, and shows it. */
  private showClean(path: string, text: string): void {
    const fresh = this.documents.fromDisk(path, text);
    this.ctx.store.set((s) => {
      const at = s.documents.findIndex((d) => d.id === fresh.id);
      return { documents: at < 0 ? [...s.documents, fresh] : s.documents.map((d, i) => (i === at ? fresh : d)) };
    });
    this.documents.activate(fresh.id);
  }

  /** Saves an asset: to its own file, else where the user chooses; the path, or null. */
  async saveAsset(asset: AssetSave): Promise<string | null> {
    const { report } = this.ctx;
    let path = asset.currentPath;
    const folder = this.projectFolder;
    if (!path) {
      const suggestion = this.resolve(asset.defaultRelative);
      path = await this.ctx.dialogs.saveFile(asset.dialogKey, suggestion, {
        title: `Save ${asset.label}`,
        filters: [{ name: 'Marrow asset', extensions: asset.extensions }],
      });
      if (!path) return null;
      if (folder && this.relative(path) === null) {
        const name = this.fileName(path);
        const ok = await this.ctx.platform.ask({
          title: 'Save outside the project',
          message:
            `${name} is outside ${folder}, the project folder.\n\n` +
            'Marrow Studio records assets by their path inside the project, so this file would be saved and kept open in the workshop, but not added to the project or shown in the project tree.\n\n' +
            'Save it outside the project? Choose Cancel and pick a folder inside it to keep it part of the project.',
          kind: 'warning',
        });
        if (!ok) {
          report('info', `${name} was not saved. Choose a folder inside ${folder} to keep it in the project.`);
          return null;
        }
      }
    }
    try {
      await this.ctx.files.save(path, asset.text);
    } catch (error) {
      // Even an auto-save says when the file could not be written.
      report('error', `Could not save ${asset.failureLabel ?? asset.label}: ${reason(error)}`);
      return null;
    }
    const relative = this.relative(path);
    if (relative !== null) void this.project.addAssetPath(asset.list, relative);
    if (!asset.silent) {
      report('success', relative !== null ? `Saved ${asset.label} ${relative}` : `Saved ${asset.label} ${path} outside the project, so the project does not list it.`);
    }
    return path;
  }

  /**
   * Creates a blank asset in the project's asset folder. Answers the path and text written, or
   * null after reporting why not.
   */
  async createAsset(blank: AssetCreate): Promise<AssetToOpen | null> {
    const { report } = this.ctx;
    const { wording } = blank;
    if (!this.manifestPath) {
      report('info', wording.noProject);
      return null;
    }
    const name = this.rules.assetFileName(blank.typedName.trim(), blank.suffix);
    if (!name) {
      report('error', wording.separator);
      return null;
    }
    const relative = `${blank.folder}/${name}`;
    const path = this.resolve(relative);
    if (!path) return null;
    let text: string;
    try {
      text = blank.textFor ? blank.textFor(name) : blank.text;
      await this.ctx.files.save(path, text);
      await this.project.addAssetPath(blank.list, relative);
    } catch (error) {
      report('error', `${wording.failure}: ${reason(error)}`);
      return null;
    }
    report('success', `${wording.success} ${relative}`);
    return { path, text };
  }

  /** Opens a workshop, with an asset to load or blank. */
  openWorkshop(kind: string, machine: string | null, asset: AssetToOpen | null = null): void {
    this.pendingAsset = asset;
    this.pendingRecovered = null;
    this.ctx.store.set({ workshop: { kind, machine, session: ++this.sessions }, helpShown: false });
  }

  /** Opens a workshop on work kept from a studio that did not close. */
  openRecovered(kind: string, machine: string | null, asset: RecoveredAsset): void {
    this.pendingAsset = null;
    this.pendingRecovered = asset;
    this.ctx.store.set({ workshop: { kind, machine, session: ++this.sessions }, helpShown: false });
  }

  private held: HeldAsset | null = null;
  /** The workshop on screen says which asset file it holds (see `useHeldAsset`). */
  holdAsset(held: HeldAsset): () => void {
    this.held = held;
    return () => {
      if (this.held === held) this.held = null;
    };
  }
  /** The Explorer renamed an asset file: the workshop holding it now holds the new path. */
  assetMoved(from: string, to: string): void {
    if (this.pendingAsset?.path === from) this.pendingAsset = { ...this.pendingAsset, path: to };
    if (this.held?.path === from) this.held.moved(to);
  }
  /** The Explorer deleted an asset file: the workshop holding it closes and says so. */
  assetDeleted(path: string): void {
    if (this.held?.path !== path) return;
    const message = this.held.deletedMessage;
    this.closeWorkshop();
    this.ctx.report('info', message);
  }

  /** Hands the Music Workshop a module or sample to read; it takes it when it next opens. */
  handMusicDrop(drop: Omit<MusicDrop, 'request'>): void {
    this.pendingMusicDrop = { request: ++this.musicDrops, ...drop };
  }

  /** Back to code: the editor section returns. */
  closeWorkshop(): void {
    this.pendingAsset = null;
    this.pendingRecovered = null;
    this.ctx.store.set({ workshop: null });
  }

  /** A file offered for download in the browser preview, where nothing can be saved. */
  download(name: string, text: string, type = 'application/json'): void {
    const url = URL.createObjectURL(new Blob([text], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    a.click();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }
}
