import type { Platform } from '../platform';
import type { StudioState } from '../shell/state';
import type { Store } from '../shell/store';
import type { SettingsRules } from './rules';

/** The scale and highlight the window shows: the dialog's previews win over the saved record. */
export function shownAppearance(s: StudioState): { scale: number; highlight: string } {
  return { scale: s.previewScale ?? s.settings.uiScale, highlight: s.previewHighlight ?? s.settings.highlightColor };
}

/**
 * Keeps the window's interface scale and accent palette in step with the store: the scale as
 * the page's one zoom factor, the palette as `--{name}` values on the document element (none
 * for the stock amber in the dark theme, where the stylesheet's own values apply).
 */
export function applyAppearance(store: Store<StudioState>, platform: Platform, rules: SettingsRules): () => void {
  const root = document.documentElement;
  let set: string[] = [];
  let key = '';
  // Set on the first pass whatever it is: the page may keep a zoom from before a reload.
  let scale = Number.NaN;
  const apply = () => {
    const state = store.get();
    const shown = shownAppearance(state);
    if (shown.scale !== scale) {
      scale = shown.scale;
      platform.setZoom(scale);
    }
    const nextKey = `${shown.highlight}/${state.theme}`;
    if (nextKey === key) return;
    key = nextKey;
    const overrides = rules.accentOverrides(shown.highlight, state.theme) ?? {};
    for (const name of set) if (!(name in overrides)) root.style.removeProperty(`--${name}`);
    for (const [name, value] of Object.entries(overrides)) root.style.setProperty(`--${name}`, value);
    set = Object.keys(overrides);
  };
  apply();
  return store.subscribe(apply);
}
