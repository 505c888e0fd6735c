import { afterEach, describe, expect, it, vi } from 'vitest';
import { CoreError, loadCore } from './index';

// The same core.wasm the studio loads, exercised through its JavaScript door.
describe('core.wasm', () => {
  afterEach(() => vi.restoreAllMocks());

  it('starts one instance from the module the boot compiled, fetching nothing the content policy would refuse', async () => {
    vi.resetModules();
    const fresh = await import('./index');
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const compile = vi.spyOn(WebAssembly, 'compile');
    const instantiate = vi.spyOn(WebAssembly, 'instantiate');
    performance.clearMeasures('marrow.core.load');
    const [a, b] = await Promise.all([fresh.loadCore(), fresh.loadCore()]);
    expect(a).toBe(b);
    expect(await fresh.loadCore()).toBe(a);
    expect(fetchSpy.mock.calls.map(([url]) => String(url).slice(0, 48))).toEqual([]);
    expect(compile).not.toHaveBeenCalled();
    expect(instantiate).toHaveBeenCalledTimes(1);
    expect(instantiate.mock.calls[0][0]).toBe(await globalThis.marrowCoreWasm);
    expect(performance.getEntriesByName('marrow.core.load', 'measure')).toHaveLength(1);
    expect(a.targetFamily('c64.ntsc')).toBe('c64');
  });

  it('answers machine calls and reports bad arguments as CoreError', async () => {
    const core = await loadCore();
    expect(core.targetLabel('nes.pal')).toBe('Nintendo Entertainment System');
    expect(core.targetLabel('foo')).toBe('foo');
    expect(core.labelWithLevel('sms', ['sms'])).toBe('Sega Master System — newly working');
    expect(core.machines()).toHaveLength(37);
    expect(() => core.call('targetLabel', {})).toThrow(CoreError);
    expect(() => core.call('targetLabel', {})).toThrow('invalid arguments for `targetLabel`: missing field `target`');
  });
  it('hands over a SID preview slice as the same 16-bit stereo the JSON call gives', async () => {
    const core = await loadCore();
    const tune = core.call('sidTuneDemo');
    const viaJson = core.call<{ id: number }>('sidRenderStart', { tune, seconds: 0.5 });
    const json = core.call<{ frames: number[]; done: boolean }>('sidRenderSlice', { id: viaJson.id, samples: 30000 });
    const { id } = core.call<{ id: number }>('sidRenderStart', { tune, seconds: 0.5 });
    const slice = core.sidRenderSlice(id, 30000)!;
    expect(slice.done).toBe(json.done);
    expect(Array.from(slice.frames)).toEqual(json.frames);
    expect(json.frames.length).toBe(2 * 22050);
    core.call('sidRenderCancel', { id });
    expect(core.sidRenderSlice(id)).toBeNull();
  });
});
