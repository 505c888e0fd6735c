import { useEffect, useMemo, useRef } from 'react';

/** How long after the last edit a workshop opened from a file writes it. */
export const AUTO_SAVE_DELAY = 350;

export interface AutoSaveOptions {
  /** Writes the text silently; answers the path written, or null when it failed (the writer reports why). */
  write(path: string, text: string): Promise<string | null>;
  /** An auto-save of `text` went through and the workshop still shows that file. */
  onAutoSaved(path: string, text: string): void;
  /** The asset could not even be turned into text. */
  onError(error: unknown): void;
  /** Whether writing is possible now (a back end and an open project); checked when an edit comes. */
  enabled?(): boolean;
  delay?: number;
}

interface Pending {
  path: string;
  serialise: () => string;
  timer: ReturnType<typeof setTimeout>;
}

/**
 * The one auto-save of the workshops. The file's text on disk is what the last load, explicit
 * save or auto-save left (`saved`); an edit schedules a write of the asset as it is then, and
 * when the delay has passed the text is made and compared with what is saved *now*, so an
 * explicit Save in between neither writes the file twice nor has its "Saved" status replaced.
 * The text is only made when the delay has passed, so a large asset is not serialised on every
 * stroke. A pending write belongs to its file: opening another file or leaving writes it at once.
 */
export class AutoSaver {
  private path: string | null = null;
  private saved: string | null = null;
  private pending: Pending | null = null;
  // Counts explicit saves, so an auto-save already on its way when one starts stays quiet.
  private explicitSaves = 0;
  // The auto-saves under way, one after the other, so each compares with what the last wrote.
  private writing: Promise<void> = Promise.resolve();

  constructor(private readonly options: AutoSaveOptions) {}

  /** The file now shown and its text on disk: after a load, a New or a first save. Null: not a file yet. */
  opened(path: string | null, text: string | null): void {
    if (this.pending && this.pending.path !== path) this.runPending();
    this.path = path;
    this.saved = path ? text : null;
  }

  /** An edit of the shown asset; `serialise` makes its text when the delay has passed. */
  edited(serialise: () => string): void {
    if (!this.path || this.saved === null || (this.options.enabled && !this.options.enabled())) return;
    if (this.pending) clearTimeout(this.pending.timer);
    const path = this.path;
    const timer = setTimeout(() => this.runPending(), this.options.delay ?? AUTO_SAVE_DELAY);
    this.pending = { path, serialise, timer };
  }

  /** Whether an edit is waiting for its delay. */
  get waiting(): boolean {
    return this.pending !== null;
  }

  /** Leaving (Back to code, another workshop, unmounting): the waiting edit is written now; resolves once every write has. */
  flush(): Promise<void> {
    return this.runPending();
  }

  /**
   * An explicit Save of `text` by `write` (which may ask where). The waiting auto-save is
   * dropped: the asset it would write is the one being saved, or older.
   */
  async save(text: string, write: () => Promise<string | null>): Promise<string | null> {
    if (this.pending) {
      clearTimeout(this.pending.timer);
      this.pending = null;
    }
    this.explicitSaves++;
    const path = await write();
    if (path) {
      this.path = path;
      this.saved = text;
    }
    return path;
  }

  private runPending(): Promise<void> {
    const job = this.pending;
    if (!job) return this.writing;
    clearTimeout(job.timer);
    this.pending = null;
    const run = this.writing.then(() => this.write(job));
    this.writing = run.catch(() => {});
    return run;
  }

  private async write(job: Pending): Promise<void> {
    let text: string;
    try {
      text = job.serialise();
    } catch (error) {
      this.options.onError(error);
      return;
    }
    if (job.path === this.path && text === this.saved) return;
    const explicitBefore = this.explicitSaves;
    const written = await this.options.write(job.path, text);
    if (!written || written !== this.path) return;
    this.saved = text;
    if (this.explicitSaves === explicitBefore) this.options.onAutoSaved(written, text);
  }
}

/**
 * An auto-saver for a workshop's screen: `edited` follows `value` (the asset as edited), and
 * unmounting writes what is waiting. The options are read when they are used, so they may
 * close over the latest render.
 */
export function useAutoSave<T>(value: T, serialise: (value: T) => string, options: AutoSaveOptions): AutoSaver {
  const latest = useRef(options);
  latest.current = options;
  const saver = useMemo(
    () =>
      new AutoSaver({
        write: (path, text) => latest.current.write(path, text),
        onAutoSaved: (path, text) => latest.current.onAutoSaved(path, text),
        onError: (error) => latest.current.onError(error),
        enabled: () => latest.current.enabled?.() ?? true,
        delay: options.delay,
      }),
    // One saver for the screen's life.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [],
  );
  const serialiseRef = useRef(serialise);
  serialiseRef.current = serialise;
  useEffect(() => {
    saver.edited(() => serialiseRef.current(value));
  }, [saver, value]);
  useEffect(() => () => void saver.flush(), [saver]);
  return saver;
}
