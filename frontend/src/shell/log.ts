import type { Store } from './store';
import type { OutputKind, StudioState } from './state';

/** The one entry function every operation reports through. */
export type Reporter = (kind: OutputKind, text: string) => void;

/** Keeps the Output log bounded so a chatty session cannot grow it without end. */
const MAX_ENTRIES = 5000;

export function createReporter(store: Store<StudioState>): Reporter {
  let nextId = 1;
  return (kind, text) => {
    store.set((s) => {
      const entry = { id: nextId++, kind, text, time: Date.now() };
      const output = s.output.length >= MAX_ENTRIES ? [...s.output.slice(1 - MAX_ENTRIES), entry] : [...s.output, entry];
      // Every new entry opens the panel that shows it.
      return { output, bottomExpanded: true };
    });
  };
}
