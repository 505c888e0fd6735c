import { useEffect, useMemo, useRef } from 'react';
import type { Platform } from '../../platform';
import { keeping, recoverQuestion, registerKeptKind, type Keeping, type KeptEntry } from '../../shell/keeping';
import type { WorkshopOperations } from './operations';

/**
 * A workshop's unsaved asset is kept as the user edits, so a studio that is killed can offer it
 * back at the next start; nothing is written into the project until the user saves.
 */

export const WORKSHOP_KEY_PREFIX = 'workshop:';
/** How often at most the asset is turned into text while the user paints. */
export const KEPT_WORK_LOOK_MS = 250;

/** The keys of one workshop kind's kept work start with this. */
export const workshopKeyPrefix = (kind: string) => `${WORKSHOP_KEY_PREFIX}${kind}:`;
export const workshopKey = (kind: string, path: string | null) => `${workshopKeyPrefix(kind)}${path ?? 'unsaved'}`;

/** What is kept of a workshop's asset: enough to open it again as it was. */
export interface KeptWork {
  kind: string;
  machine: string | null;
  path: string | null;
  text: string;
}

function readKeptWork(text: string): KeptWork | null {
  try {
    const k = JSON.parse(text) as KeptWork;
    const ok = typeof k === 'object' && k !== null && typeof k.kind === 'string' && typeof k.text === 'string' && (k.path === null || typeof k.path === 'string');
    return ok ? { kind: k.kind, machine: typeof k.machine === 'string' ? k.machine : null, path: k.path, text: k.text } : null;
  } catch {
    return null;
  }
}

/**
 * Keeps one workshop's open asset. The asset counts as unsaved while its text differs from the
 * baseline (what was loaded or last saved; null when nothing of it is on disk yet, as for
 * recovered work). A look at most every KEPT_WORK_LOOK_MS puts its text, or drops what was
 * kept once the text is back to the baseline.
 */
export class WorkKeeper {
  private kept: string | null = null;
  private path: string | null = null;
  private baseline: string | null = null;
  private serialise: (() => string) | null = null;
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(
    private readonly kind: string,
    private readonly machine: string | null,
    private readonly keep: Keeping = keeping(),
  ) {}

  /**
   * Another asset is shown; what was kept of the one before goes (its own save wrote it, or the
   * user left it). `recovered`: the asset is work a previous studio kept under this keeper's key,
   * which is this keeper's to replace or forget from now on, even before its first look.
   */
  opened(path: string | null, baseline: string | null, recovered = false): void {
    this.cancel();
    this.forget();
    this.serialise = null;
    this.path = path;
    this.baseline = baseline;
    if (recovered) this.kept = workshopKey(this.kind, path);
  }

  edited(serialise: () => string): void {
    this.serialise = serialise;
    if (!this.timer) this.timer = setTimeout(() => this.look(), KEPT_WORK_LOOK_MS);
  }

  /** `text` is on disk at `path` now (a save or an auto-save). */
  saved(path: string, text: string): void {
    this.path = path;
    this.baseline = text;
    this.cancel();
    this.look();
  }

  /** Leaving the workshop: once `written` (the waiting auto-save) is on disk nothing is left to keep. */
  async leave(written: Promise<void> = Promise.resolve()): Promise<void> {
    this.cancel();
    this.serialise = null;
    try {
      await written;
    } finally {
      this.forget();
    }
  }

  /** Puts or drops now (tests; leaving does not need it). */
  look(): void {
    this.timer = null;
    if (!this.serialise) return;
    let text: string;
    try {
      text = this.serialise();
    } catch {
      return; // an asset that cannot be written as text now is kept as it last could be
    }
    if (text === this.baseline) return this.forget();
    const key = workshopKey(this.kind, this.path);
    if (this.kept && this.kept !== key) void this.keep.drop(this.kept);
    this.keep.put(key, JSON.stringify({ kind: this.kind, machine: this.machine, path: this.path, text } satisfies KeptWork));
    this.kept = key;
  }

  private forget(): void {
    if (this.kept) void this.keep.drop(this.kept);
    this.kept = null;
  }

  private cancel(): void {
    if (this.timer) clearTimeout(this.timer);
    this.timer = null;
  }
}

/** A keeper for a workshop's screen that follows `value`, the asset as edited. */
export function useKeptWork<T>(kind: string, machine: string | null, value: T, serialise: (value: T) => string, keep?: Keeping): WorkKeeper {
  // One keeper for the screen's life.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  const keeper = useMemo(() => new WorkKeeper(kind, machine, keep), []);
  const serialiseRef = useRef(serialise);
  serialiseRef.current = serialise;
  useEffect(() => keeper.edited(() => serialiseRef.current(value)), [keeper, value]);
  return keeper;
}

/** What the recovery needs of a workshop: its kind, and whether a kept text still reads. */
export interface WorkshopRecovery {
  kind: string;
  /** "sprite": an asset never saved is offered as "an unsaved sprite". */
  noun: string;
  readable(text: string): boolean;
}

/**
 * Offers a workshop's kept asset back. Accepted work opens in its workshop as unsaved: on its
 * file when that is still there (nothing is written until the user saves), else as a new asset.
 * Kept work that no longer reads opens as a new asset and says so. The entry stays while the
 * restored work is kept again under the same key.
 */
async function offerWork(ops: WorkshopOperations, platform: Platform, keep: Keeping, r: WorkshopRecovery, entry: KeptEntry): Promise<'restored' | 'refused'> {
  const fromKey = entry.key.slice(workshopKeyPrefix(r.kind).length);
  const kept = readKeptWork(entry.text);
  const path = kept ? kept.path : fromKey === 'unsaved' ? null : fromKey;
  const label = path ? ops.fileName(path) : `an unsaved ${r.noun}`;
  if (!(await platform.ask(recoverQuestion(label)))) return 'refused';
  let onDisk = false;
  if (path) {
    try {
      await ops.readText(path);
      onDisk = true;
    } catch {
      onDisk = false;
    }
  }
  let readable = false;
  try {
    readable = kept !== null && r.readable(kept.text);
  } catch {
    readable = false;
  }
  const at = readable && onDisk ? path : null;
  const message = !readable
    ? `The kept edits to ${label} could not be read; a new ${r.noun} opens instead, and the project is unchanged.`
    : path && !onDisk
      ? `Recovered unsaved edits to ${label}, whose file is gone; save to keep them.`
      : `Recovered unsaved edits to ${label}; save to keep them.`;
  ops.openRecovered(r.kind, kept?.machine ?? null, { path: at, text: readable && kept ? kept.text : null, message });
  if (workshopKey(r.kind, at) !== entry.key || !readable) {
    // The work is kept under another key from now on (or there was none to keep).
    await keep.drop(entry.key);
  }
  return 'restored';
}

/** Registers every workshop's kind of kept work; start-up offers them after the documents. */
export function registerWorkshopRecovery(ops: WorkshopOperations, platform: Platform, workshops: WorkshopRecovery[], keep: Keeping = ops.keeping): void {
  for (const r of workshops) registerKeptKind(workshopKeyPrefix(r.kind), (entry) => offerWork(ops, platform, keep, r, entry));
}
