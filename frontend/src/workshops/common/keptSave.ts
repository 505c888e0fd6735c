import { useEffect, type MutableRefObject } from 'react';
import { reason } from '../../editor/context';
import type { Keeping } from '../../shell/keeping';
import { useAutoSave, type AutoSaver } from './autoSave';
import { useKeptWork, type WorkKeeper } from './keptWork';
import type { WorkshopOperations } from './operations';

export interface KeptAutoSave<T> {
  kind: string;
  machine: string | null;
  /** The asset as edited. */
  value: T;
  /** The text both the keeper and the auto-save compare. */
  serialise(value: T): string;
  /** Where the keeper writes; left out, the keeper's own default. */
  keep?: Keeping;
  ops: WorkshopOperations;
  /** Writes the text silently; answers the path written, or null when it failed. */
  write(path: string, text: string): Promise<string | null>;
  status(text: string): void;
  /** The start of the status when the asset cannot be turned into text: "Could not save …". */
  failure: string;
  /** False while the screen is gone: a late auto-save then changes no status. */
  mounted: MutableRefObject<boolean>;
  /** The text the keeper takes as saved after an auto-save; left out, the text written. */
  keptAfterSave?(text: string): string;
  /**
   * The text the keeper keeps, where it is made apart from `serialise` (in a worker); it throws
   * while it is not made yet, and the keeper then keeps what it last could until it is told of
   * the next edit.
   */
  keptText?(value: T): string;
}

/**
 * The keeping and auto-saving of a workshop screen: unsaved edits are kept as they are made, so a
 * studio that is killed can offer them back; a file opened from the project saves itself after
 * the last change; leaving writes what waits for its delay, then nothing of the asset is unsaved.
 */
export function useKeptAutoSave<T>(o: KeptAutoSave<T>): { keeper: WorkKeeper; saver: AutoSaver } {
  const { ops, mounted } = o;
  const keeper = useKeptWork(o.kind, o.machine, o.value, o.keptText ?? o.serialise, o.keep);
  const saver = useAutoSave(o.value, o.serialise, {
    write: o.write,
    onAutoSaved: (path, text) => {
      keeper.saved(path, o.keptAfterSave ? o.keptAfterSave(text) : text);
      if (mounted.current) o.status(`Auto-saved ${ops.fileName(path)}`);
    },
    onError: (error) => mounted.current && o.status(`${o.failure}: ${reason(error)}`),
    enabled: () => !!ops.manifestPath,
  });
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
      void keeper.leave(saver.flush());
    };
  }, [keeper, saver, mounted]);
  return { keeper, saver };
}
