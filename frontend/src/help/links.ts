// Where the wizard and the About dialog send people for the tools. These are configuration:
// change them here when a project moves.
export const LINKS = {
  marrowBasic: 'https://github.com/marrowbasic/marrowbasic/releases',
  vasm: 'http://sun.hasenbraten.de/vasm/',
  nasm: 'https://www.nasm.us/',
  emulators: 'https://vice-emu.sourceforge.io/',
} as const;

/** A link's visible text: the host it leads to. */
export function linkHost(url: string): string {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
}
