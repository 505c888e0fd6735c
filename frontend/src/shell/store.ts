import { useRef, useSyncExternalStore } from 'react';

/**
 * A small observable store. The main window owns one; areas read slices of it with
 * useStore(store, selector) and change it only through the window's operations.
 */
export interface Store<S> {
  get(): S;
  set(update: Partial<S> | ((state: S) => Partial<S>)): void;
  subscribe(listener: () => void): () => void;
}

export function createStore<S extends object>(initial: S): Store<S> {
  let state = initial;
  const listeners = new Set<() => void>();
  return {
    get: () => state,
    set(update) {
      const patch = typeof update === 'function' ? update(state) : update;
      const next = { ...state, ...patch };
      if (Object.keys(patch).every((k) => Object.is(next[k as keyof S], state[k as keyof S]))) return;
      state = next;
      listeners.forEach((l) => l());
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useStore<S, T>(store: Store<S>, selector: (state: S) => T): T {
  return useSyncExternalStore(store.subscribe, () => selector(store.get()));
}

/**
 * useStore for a selector that builds a new value each time: the last answer is kept while
 * `same` finds the new one equal, so the component renders again only when it differs.
 */
export function useStoreEqual<S, T>(store: Store<S>, selector: (state: S) => T, same: (a: T, b: T) => boolean): T {
  const last = useRef<{ state: S; value: T } | null>(null);
  const read = () => {
    const state = store.get();
    const prev = last.current;
    if (prev && prev.state === state) return prev.value;
    const value = selector(state);
    if (prev && same(prev.value, value)) {
      last.current = { state, value: prev.value };
      return prev.value;
    }
    last.current = { state, value };
    return value;
  };
  return useSyncExternalStore(store.subscribe, read);
}
