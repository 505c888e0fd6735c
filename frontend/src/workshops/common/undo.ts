import { useCallback, useEffect, useMemo, useRef, useState } from 'react';

/**
 * Undo and redo for every workshop. A history holds the states before each step (`past`) and
 * the states undone since (`future`); a step is whatever the workshop calls one (a stroke, a
 * fill, a clear, a mode switch, an import). Histories are plain values, so a workshop may keep
 * one inside its own editing state and its pure edit functions stay testable; `useUndo` keeps
 * one for a workshop that holds its document in React state. Either way the history belongs
 * to the open asset: opening another starts an empty one.
 */

/** Steps beyond this are forgotten, oldest first, so a long session cannot grow without end. */
export const UNDO_LIMIT = 500;

export interface History<T> {
  past: T[];
  future: T[];
}

export function emptyHistory<T>(): History<T> {
  return { past: [], future: [] };
}

/** A new step: `before` is the state the step started from. Redo is no longer possible. */
export function recordStep<T>(h: History<T>, before: T, limit = UNDO_LIMIT): History<T> {
  const past = h.past.length >= limit ? [...h.past.slice(h.past.length - limit + 1), before] : [...h.past, before];
  return { past, future: [] };
}

/** The state before the last step, and the history with `current` ready to be redone; null when there is none. */
export function undoStep<T>(h: History<T>, current: T): { history: History<T>; state: T } | null {
  if (h.past.length === 0) return null;
  return { history: { past: h.past.slice(0, -1), future: [...h.future, current] }, state: h.past[h.past.length - 1] };
}

/** The state the last undo left, and the history with `current` ready to be undone again; null when there is none. */
export function redoStep<T>(h: History<T>, current: T): { history: History<T>; state: T } | null {
  if (h.future.length === 0) return null;
  return { history: { past: [...h.past, current], future: h.future.slice(0, -1) }, state: h.future[h.future.length - 1] };
}

// --- the keys -------------------------------------------------------------------------------

/** What Ctrl+Z and Ctrl+Shift+Z (⌘ on macOS) reach while a workshop is on screen. */
export interface UndoKeys {
  undo(): void;
  redo(): void;
}

let keysTarget: UndoKeys | null = null;

/**
 * Called by the window's shortcuts for an undo or redo key pressed outside a text field while
 * a workshop is shown. The workshop's own history answers; the code hidden behind it is never
 * changed by a key nobody sees acting.
 */
export function workshopUndoKey(redo: boolean): void {
  if (redo) keysTarget?.redo();
  else keysTarget?.undo();
}

/** Points the undo keys at the mounted workshop while it is mounted. */
export function useUndoKeys(keys: UndoKeys): void {
  const latest = useRef(keys);
  latest.current = keys;
  useEffect(() => {
    const target: UndoKeys = { undo: () => latest.current.undo(), redo: () => latest.current.redo() };
    keysTarget = target;
    return () => {
      if (keysTarget === target) keysTarget = null;
    };
  }, []);
}

// --- a history in a hook --------------------------------------------------------------------

export interface UndoControls<T> {
  /** Call before a step changes the state, with the state it starts from. */
  record(before: T): void;
  undo(): void;
  redo(): void;
  canUndo: boolean;
  canRedo: boolean;
}

/**
 * A history for `current`, restored through `restore`, emptied whenever `asset` changes (the
 * path or session of the open asset). The keys reach it while the component is mounted.
 */
export function useUndo<T>(current: T, restore: (state: T) => void, asset: unknown, limit = UNDO_LIMIT): UndoControls<T> {
  const [history, setHistory] = useState<History<T>>(emptyHistory);
  const now = useRef(current);
  now.current = current;
  const restoreRef = useRef(restore);
  restoreRef.current = restore;
  const historyRef = useRef(history);
  historyRef.current = history;
  useEffect(() => setHistory(emptyHistory()), [asset]);
  const record = useCallback((before: T) => setHistory((h) => recordStep(h, before, limit)), [limit]);
  const move = useCallback((step: typeof undoStep) => {
    const done = step(historyRef.current, now.current);
    if (!done) return;
    historyRef.current = done.history;
    setHistory(done.history);
    restoreRef.current(done.state);
  }, []);
  const undo = useCallback(() => move(undoStep), [move]);
  const redo = useCallback(() => move(redoStep), [move]);
  useUndoKeys({ undo, redo });
  return useMemo(
    () => ({ record, undo, redo, canUndo: history.past.length > 0, canRedo: history.future.length > 0 }),
    [record, undo, redo, history],
  );
}
