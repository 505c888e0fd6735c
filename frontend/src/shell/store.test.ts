import { describe, expect, it } from 'vitest';
import { createStore } from './store';

describe('store', () => {
  it('notifies subscribers only when a value really changes', () => {
    const store = createStore({ phase: 'idle', count: 0 });
    let notified = 0;
    const unsubscribe = store.subscribe(() => notified++);
    store.set({ phase: 'idle' });
    expect(notified).toBe(0);
    store.set((s) => ({ count: s.count + 1 }));
    expect(store.get()).toEqual({ phase: 'idle', count: 1 });
    expect(notified).toBe(1);
    unsubscribe();
    store.set({ count: 5 });
    expect(notified).toBe(1);
  });
});
