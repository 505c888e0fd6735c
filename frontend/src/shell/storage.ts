/**
 * The front end's persistent keys, all under "marrowstudio.", in the web view's local storage.
 * Reads never throw: a store that cannot be read behaves as empty.
 */
export const StorageKeys = {
  theme: 'marrowstudio.theme',
  lastProject: 'marrowstudio.lastProject',
  recentProjects: 'marrowstudio.recentProjects',
  editorFontSize: 'marrowstudio.editorFontSize',
  compilerBuildOptions: 'marrowstudio.compilerBuildOptions',
  verifiedTargets: 'marrowstudio.verifiedTargets',
  tools: 'marrowstudio.tools',
  setup: 'marrowstudio.setup',
} as const;

export function readKey(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeKey(key: string, value: string): void {
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // A full or blocked store loses this preference only; the studio keeps working.
  }
}

export function removeKey(key: string): void {
  try {
    window.localStorage.removeItem(key);
  } catch {
    // as above
  }
}
