import { afterEach, describe, expect, it, vi } from 'vitest';
import { RenderProgressStore } from './preview';

afterEach(() => vi.restoreAllMocks());

describe('the render progress store', () => {
  it('tells its listeners of a start and a clear at once, and of percents at most once a frame', () => {
    const frames: FrameRequestCallback[] = [];
    vi.spyOn(globalThis, 'requestAnimationFrame').mockImplementation((f) => frames.push(f));
    vi.spyOn(globalThis, 'cancelAnimationFrame').mockImplementation((n) => void (frames[n - 1] = () => {}));
    const store = new RenderProgressStore();
    const heard: unknown[] = [];
    store.subscribe(() => heard.push(store.get()));
    store.start(120);
    expect(heard).toEqual([{ seconds: 120 }]);
    store.update(2);
    store.update(5);
    store.update(5);
    expect(heard).toHaveLength(1);
    frames.splice(0).forEach((f) => f(0));
    expect(heard).toEqual([{ seconds: 120 }, { seconds: 120, percent: 5 }]);
    // A percent still waiting for its frame is overtaken by the clear, and is never heard.
    store.update(9);
    store.clear();
    frames.splice(0).forEach((f) => f(0));
    expect(heard).toEqual([{ seconds: 120 }, { seconds: 120, percent: 5 }, null]);
    store.update(12);
    expect([store.get(), frames]).toEqual([null, []]);
  });
});
