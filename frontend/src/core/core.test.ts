import { describe, expect, it } from 'vitest';
import { CoreError, loadCore } from './index';

// The same core.wasm the studio loads, exercised through its JavaScript door.
describe('core.wasm', () => {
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
