import { useStudio } from './context';
import { useStore } from './store';
import { applyTheme, storeTheme } from './theme';

/** The menu bar's theme switch: flips, stores and applies the theme at once. */
export function ThemeSwitch() {
  const { store, platform } = useStudio();
  const theme = useStore(store, (s) => s.theme);
  const light = theme === 'light';
  const flip = () => {
    const next = light ? 'dark' : 'light';
    storeTheme(next);
    applyTheme(next, platform);
    store.set({ theme: next });
  };
  return (
    <button
      type="button"
      role="switch"
      aria-checked={light}
      className="theme-switch"
      aria-label={`Light mode (${light ? 'Light' : 'Dark'})`}
      title={light ? 'Switch to the dark theme' : 'Switch to the light theme'}
      onClick={flip}
    >
      <span className="theme-icon" aria-hidden="true">
        {light ? '☀' : '☾'}
      </span>
      <span>{light ? 'Light' : 'Dark'}</span>
    </button>
  );
}
