import { afterEach, describe, expect, it, vi } from 'vitest';
import { CoreError, loadCore } from './index';

// The same core.wasm the studio loads, exercised through its JavaScript door.
describe('core.wasm', () => {
  afterEach(() => vi.restoreAllMocks());

  it('loads from the bundle once, fetching nothing the content policy would refuse', async () => {
    vi.resetModules();
    const fresh = await import('./index');
    const fetchSpy = vi.spyOn(globalThis, 'fetch');
    const compile = vi.spyOn(WebAssembly, 'instantiate');
    performance.clearMeasures('marrow.core.load');
    const [a, b] = await Promise.all([fresh.loadCore(), fresh.loadCore()]);
    expect(a).toBe(b);
    expect(await fresh.loadCore()).toBe(a);
    expect(fetchSpy.mock.calls.map(([url]) => String(url).slice(0, 48))).toEqual([]);
    expect(compile).toHaveBeenCalledTimes(1);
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
});
