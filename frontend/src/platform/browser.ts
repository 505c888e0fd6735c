import { PREVIEW_UNAVAILABLE, type Platform } from './types';

/** The browser preview: no back end, so commands are declined and callers fall back. */
export function createBrowserPlatform(): Platform {
  return {
    kind: 'browser',
    identity: null,
    invoke<T>(): Promise<T> {
      return Promise.reject(PREVIEW_UNAVAILABLE);
    },
    setThemeColour(colour: string) {
      document.querySelector('meta[name="theme-color"]')?.setAttribute('content', colour);
    },
  };
}
