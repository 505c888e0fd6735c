import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { loadCore } from '../core';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import { applyAppearance } from './appearance';
import { HighlightPicker, hueAt, ringKeyStep } from './HighlightPicker';
import { SettingsRules } from './rules';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const root = document.documentElement;
const accentVars = () => Array.from(root.style).filter((name) => name.startsWith('--'));

describe('applying the appearance to the window', () => {
  beforeEach(() => {
    localStorage.clear();
    root.removeAttribute('style');
  });

  it('overrides the palette only away from the stock amber in the dark theme, and follows previews and the theme', async () => {
    const disk = new FakeDesktop();
    const core = await loadCore();
    const s = createOperations(disk.platform, core, 'dark');
    const stop = applyAppearance(s.store, disk.platform, s.prefs.rules);
    expect(accentVars()).toEqual([]);

    // A preview colours the whole window at once; the ink follows the colour's brightness.
    s.store.set({ previewHighlight: '#e7d352' });
    expect(accentVars()).toHaveLength(75);
    expect(root.style.getPropertyValue('--accent-main')).toBe('#e7d352');
    expect(root.style.getPropertyValue('--accent-ink')).toBe('#18120a');
    s.store.set({ previewHighlight: '#1b2a8c' });
    expect(root.style.getPropertyValue('--accent-ink')).toBe('#f5f1e6');

    // Clearing the preview returns to the saved amber: the stylesheet's own values again.
    s.store.set({ previewHighlight: null });
    expect(accentVars()).toEqual([]);

    // The light theme deepens even the stock amber, so it is always overridden there.
    s.store.set({ theme: 'light' });
    expect(accentVars()).toHaveLength(75);
    const main = root.style.getPropertyValue('--accent-main');
    expect(main).not.toBe('#f0b44d');
    const lightness = (hex: string) => {
      const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16) / 255);
      return (Math.max(r, g, b) + Math.min(r, g, b)) / 2;
    };
    expect(lightness(main)).toBeLessThanOrEqual(0.48);
    stop();
  });

  it('scales the page by the previewed scale while the dialog is open and back to the saved one after', async () => {
    localStorage.setItem('marrowstudio.tools', JSON.stringify({ uiScale: 1.15 }));
    const disk = new FakeDesktop();
    const zooms: number[] = [];
    const platform = { ...disk.platform, setZoom: (f: number) => zooms.push(f) };
    const core = await loadCore();
    const s = createOperations(platform, core, 'dark');
    const stop = applyAppearance(s.store, platform, s.prefs.rules);
    s.prefs.openSettings();
    s.prefs.preview({ uiScale: 1.5, highlightColor: s.store.get().settings.highlightColor });
    s.prefs.cancelSettings();
    expect(zooms).toEqual([1.15, 1.5, 1.15]);
    stop();
  });
});

describe('the highlight picker', () => {
  it.each([
    [0, -10, 0],
    [10, 0, 90],
    [0, 10, 180],
    [-10, 0, 270],
    [10, -10, 45],
  ])('a point at (%d, %d) from the centre is hue %d', (dx, dy, hue) => {
    expect(hueAt(dx, dy)).toBeCloseTo(hue);
  });

  it('steps the hue by 3 or 15 degrees with wrapping, and the value by 0.03 within 0 to 1', () => {
    expect(ringKeyStep({ h: 1, s: 1, v: 1 }, 'ArrowLeft', false)).toEqual({ h: 358, s: 1, v: 1 });
    expect(ringKeyStep({ h: 350, s: 1, v: 1 }, 'ArrowRight', true)).toEqual({ h: 5, s: 1, v: 1 });
    expect(ringKeyStep({ h: 0, s: 1, v: 0.99 }, 'ArrowUp', false)).toEqual({ h: 0, s: 1, v: 1 });
    expect(ringKeyStep({ h: 0, s: 1, v: 0.5 }, 'ArrowDown', false)?.v).toBeCloseTo(0.47);
    expect(ringKeyStep({ h: 0, s: 1, v: 0.5 }, 'Enter', false)).toBeNull();
  });

  let host: HTMLDivElement;
  afterEach(() => host?.remove());

  async function mountPicker(initial: string) {
    const rules = new SettingsRules(await loadCore());
    const changes: string[] = [];
    host = document.createElement('div');
    document.body.append(host);
    const r = createRoot(host);
    const render = (value: string) =>
      act(() =>
        r.render(
          <HighlightPicker
            value={value}
            rules={rules}
            onChange={(c) => {
              changes.push(c);
              void render(c);
            }}
          />,
        ),
      );
    await render(initial);
    return { changes, render, rules };
  }

  function type(input: HTMLInputElement, text: string) {
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!;
    act(() => {
      setter.call(input, text);
      input.dispatchEvent(new Event('input', { bubbles: true }));
    });
  }

  it('applies a typed colour only at the sixth digit, shows it in capitals, and resets to the amber', async () => {
    const { changes } = await mountPicker('#f0b44d');
    const hex = host.querySelector<HTMLInputElement>('.picker-hex input')!;
    const reset = [...host.querySelectorAll('button')].find((b) => b.textContent === 'Reset')!;
    expect(hex.value).toBe('#F0B44D');
    expect(reset.disabled).toBe(true);
    type(hex, '#5b9cf');
    expect(changes).toEqual([]);
    type(hex, '#5b9cf5');
    expect(changes).toEqual(['#5b9cf5']);
    expect(reset.disabled).toBe(false);
    act(() => hex.dispatchEvent(new FocusEvent('focusout', { bubbles: true })));
    expect(hex.value).toBe('#5B9CF5');
    const preset = host.querySelector<HTMLButtonElement>('button[aria-label="Arcade blue"]')!;
    expect(preset.getAttribute('aria-pressed')).toBe('true');
    act(() => reset.click());
    expect(changes.at(-1)).toBe('#f0b44d');
    expect(host.querySelector('button[aria-label="Marrow amber"]')!.getAttribute('aria-pressed')).toBe('true');
  });

  it('keeps its hue through black, so moving up from there brings the same hue back', async () => {
    const { changes } = await mountPicker('#5b9cf5');
    const ring = host.querySelector<HTMLElement>('[aria-label="Highlight colour wheel"]')!;
    const press = (key: string) => act(() => ring.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true })));
    for (let i = 0; i < 40; i++) press('ArrowDown');
    expect(changes.at(-1)).toBe('#000000');
    for (let i = 0; i < 40; i++) press('ArrowUp');
    // Back at full value with the blue's own hue and saturation, not a grey.
    const last = changes.at(-1)!;
    expect(last).not.toBe('#ffffff');
    expect(parseInt(last.slice(5, 7), 16)).toBeGreaterThan(parseInt(last.slice(1, 3), 16));
    press('ArrowRight');
    expect(changes.at(-1)).not.toBe(last);
  });
});
