import { isExternalUrl, PREVIEW_UNAVAILABLE, type Platform } from './types';

/**
 * The browser preview: no back end, so commands are declined and callers fall back. There are
 * no native file dialogs; questions and prompts use the browser's own boxes.
 */
export function createBrowserPlatform(): Platform {
  const titled = (title: string | undefined, message: string | undefined) =>
    [title, message].filter((part) => part).join('\n\n');
  return {
    kind: 'browser',
    identity: null,
    launchProject: null,
    invoke<T>(): Promise<T> {
      return Promise.reject(PREVIEW_UNAVAILABLE);
    },
    setThemeColour(colour: string) {
      document.querySelector('meta[name="theme-color"]')?.setAttribute('content', colour);
    },
    openExternal(url: string) {
      if (isExternalUrl(url)) window.open(url, '_blank', 'noopener,noreferrer');
    },
    setZoom(factor: number) {
      // Without the shell's page zoom, the nearest one factor for the whole page is CSS zoom.
      document.documentElement.style.setProperty('zoom', factor === 1 ? '' : String(factor));
    },
    // The preview's drops arrive as the page's own drop events, without paths.
    onDrag: () => {},
    openFile: () => Promise.resolve(null),
    openFolder: () => Promise.resolve(null),
    saveFile: () => Promise.resolve(null),
    message(options) {
      window.alert(titled(options.title, options.message));
      return Promise.resolve(options.buttons?.[0] ?? 'OK');
    },
    ask(options) {
      return Promise.resolve(window.confirm(titled(options.title, options.message)));
    },
    prompt(options) {
      return Promise.resolve(window.prompt(titled(options.title, options.message), options.defaultValue ?? ''));
    },
  };
}
