import type { Theme } from '../shell/theme';
import type { StudioState } from '../shell/state';
import type { Store } from '../shell/store';
import { monaco } from '../editor/monaco';
import type { Core } from '../core';
import { languageWords, marrowBasicConfiguration, marrowBasicTokens } from './marrowbasic';
import { readWindowColours, SCHEME_NAMES, schemeData } from './schemes';
import { vasmConfiguration, vasmTokens } from './vasm';

let languagesReady = false;

/** The tokenizers and configurations of both languages, set once. */
export function registerLanguages(core: Core): void {
  if (languagesReady) return;
  languagesReady = true;
  monaco.languages.setLanguageConfiguration('marrowbasic', marrowBasicConfiguration);
  monaco.languages.setMonarchTokensProvider('marrowbasic', marrowBasicTokens(languageWords(core)));
  monaco.languages.setLanguageConfiguration('vasm', vasmConfiguration);
  monaco.languages.setMonarchTokensProvider('vasm', vasmTokens);
}

/** (Re)defines both colour schemes from the window's current highlight; answers the one in use. */
export function defineSchemes(theme: Theme): string {
  const colours = readWindowColours();
  monaco.editor.defineTheme(SCHEME_NAMES.dark, schemeData('dark', colours.dark));
  monaco.editor.defineTheme(SCHEME_NAMES.light, schemeData('light', colours.light));
  return SCHEME_NAMES[theme];
}

/**
 * Keeps the editor's scheme in step with the window: the theme, and the highlight colour the
 * settings put into the theme variables. Answers the function that stops watching.
 */
export function followSchemes(store: Store<StudioState>): () => void {
  const apply = () => monaco.editor.setTheme(defineSchemes(store.get().theme));
  let last = { theme: store.get().theme, highlight: store.get().settings.highlightColor, preview: store.get().previewHighlight };
  let queued = false;
  const later = () => {
    if (queued) return;
    queued = true;
    // After the change has reached the theme variables.
    queueMicrotask(() => {
      queued = false;
      apply();
      observer.takeRecords();
    });
  };
  const unsubscribe = store.subscribe(() => {
    const s = store.get();
    const now = { theme: s.theme, highlight: s.settings.highlightColor, preview: s.previewHighlight };
    if (now.theme !== last.theme || now.highlight !== last.highlight || now.preview !== last.preview) later();
    last = now;
  });
  // The theme variables live on the root element; reading both themes toggles its attribute,
  // and those records are taken away after each redefinition.
  const observer = new MutationObserver(() => later());
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ['style', 'data-theme', 'class'] });
  apply();
  observer.takeRecords();
  return () => {
    unsubscribe();
    observer.disconnect();
  };
}
