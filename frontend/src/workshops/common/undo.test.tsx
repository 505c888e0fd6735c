import { act, useState } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it } from 'vitest';
import { emptyHistory, recordStep, redoStep, undoStep, useUndo, workshopUndoKey, type History } from './undo';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** Plays a list of steps (a number sets the state, or undo, redo) through a history, as a workshop does. */
function play(ops: string[], limit?: number) {
  let h: History<number> = emptyHistory();
  let state = 0;
  for (const op of ops) {
    if (op === 'undo' || op === 'redo') {
      const done = (op === 'undo' ? undoStep : redoStep)(h, state);
      if (done) [h, state] = [done.history, done.state];
    } else {
      h = recordStep(h, state, limit);
      state = Number(op);
    }
  }
  return { state, h };
}

describe('the undo history', () => {
  it.each([
    [['1', '2', 'undo'], 1],
    [['1', '2', 'undo', 'undo'], 0],
    [['1', '2', 'undo', 'undo', 'undo'], 0],
    [['1', '2', 'undo', 'undo', 'redo'], 1],
    [['1', '2', 'undo', 'redo', 'redo'], 2],
    // A new step after an undo drops what could have been redone.
    [['1', '2', 'undo', '5', 'redo'], 5],
    [['1', '2', 'undo', '5', 'undo', 'undo'], 0],
  ])('%j ends on %i', (ops, expected) => {
    expect(play(ops as string[]).state).toBe(expected);
  });

  it('forgets the oldest steps beyond its limit and keeps the newest', () => {
    const { h, state } = play(['1', '2', '3', '4', '5'], 3);
    expect(h.past).toEqual([2, 3, 4]);
    expect(play(['1', '2', '3', '4', '5', 'undo', 'undo', 'undo', 'undo'], 3).state).toBe(2);
    expect(state).toBe(5);
  });
});

function Counter({ asset }: { asset: string }) {
  const [n, setN] = useState(0);
  const u = useUndo(n, setN, asset);
  return (
    <div>
      <output>{n}</output>
      <button
        onClick={() => {
          u.record(n);
          setN(n + 1);
        }}
      >
        step
      </button>
      <button disabled={!u.canUndo} onClick={u.undo}>
        undo
      </button>
      <button disabled={!u.canRedo} onClick={u.redo}>
        redo
      </button>
    </div>
  );
}

describe('useUndo', () => {
  it('undoes and redoes by buttons and keys, and empties when another asset opens', () => {
    const host = document.createElement('div');
    const root = createRoot(host);
    act(() => root.render(<Counter asset="a.json" />));
    const shown = () => host.querySelector('output')!.textContent;
    const button = (name: string) => [...host.querySelectorAll('button')].find((b) => b.textContent === name)!;
    act(() => button('step').click());
    act(() => button('step').click());
    act(() => button('step').click());
    expect(shown()).toBe('3');
    act(() => button('undo').click());
    act(() => workshopUndoKey(false));
    expect(shown()).toBe('1');
    act(() => workshopUndoKey(true));
    expect(shown()).toBe('2');
    expect(button('redo').disabled).toBe(false);
    act(() => root.render(<Counter asset="b.json" />));
    expect(button('undo').disabled).toBe(true);
    expect(button('redo').disabled).toBe(true);
    act(() => workshopUndoKey(false));
    expect(shown()).toBe('2');
    act(() => root.unmount());
    // With no workshop mounted the keys reach nothing and throw nothing.
    expect(() => workshopUndoKey(false)).not.toThrow();
  });
});
