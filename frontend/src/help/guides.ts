// The built-in guides travel inside the bundle as text, so they open without the back end.
// Their files have plain names (make cannot list a prerequisite with a space in it); the page
// paths below are the names they are shown under.
import charsetGuide from '../../guides/charset-tile-editor-guide.md?raw';
import studioGuide from '../../guides/marrow-studio-guide.md?raw';
import musicGuide from '../../guides/music-workshop-guide.md?raw';
import sidGuide from '../../guides/sid-music-guide.md?raw';
import tilemapGuide from '../../guides/tilemap-editor-guide.md?raw';

// Pictures for the guides, under the names a guide's markdown gives them ("images/…").
const imageUrls = import.meta.glob<string>('../../guides/images/*.png', { eager: true, query: '?url', import: 'default' });
export const GUIDE_IMAGES: ReadonlyMap<string, string> = new Map(
  Object.entries(imageUrls).map(([file, url]) => [file.replace('../../guides/', ''), url]),
);

export interface Guide {
  /** The Help menu's name. */
  name: string;
  /** The fixed page path the guide is shown under. */
  path: string;
  text: string;
}

export const GUIDES: readonly Guide[] = [
  { name: 'Marrow Studio Guide', path: 'Marrow Studio Guide.md', text: studioGuide },
  { name: 'Tilemap Editor Guide', path: 'Tilemap Editor Guide.md', text: tilemapGuide },
  { name: 'Charset/Tile Editor Guide', path: 'Charset/Tile Editor Guide.md', text: charsetGuide },
  { name: 'Music Workshop Guide', path: 'Music Workshop Guide.md', text: musicGuide },
  { name: 'SID Music Guide', path: 'SID Music Guide.md', text: sidGuide },
];

export function guideByName(name: string): Guide | undefined {
  return GUIDES.find((g) => g.name === name);
}
