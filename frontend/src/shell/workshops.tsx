import type { ComponentType } from 'react';
import type { Core } from '../core';
import type { Studio } from './context';
import type { OpenWorkshop } from './state';
import { C64_SPRITE_WORKSHOP, C64SpriteWorkshop } from '../workshops/c64sprite/C64SpriteWorkshop';
import { CHARSET_WORKSHOP, CharsetWorkshop } from '../workshops/charset/CharsetWorkshop';
import { SHAPES_WORKSHOP, ShapesWorkshop } from '../workshops/shapes/ShapesWorkshop';
import { SOUND_EDITOR, SoundEditor } from '../workshops/sound/SoundEditor';
import { MUSIC_WORKSHOP, MusicWorkshop } from '../workshops/music/MusicWorkshop';
import { AMIGA_OFF } from './amiga';
import { Apple2GraphicsWorkshop, Atari7800SpriteWorkshop, AtariSpriteWorkshop, MACHINE_WORKSHOPS, NesSpriteWorkshop } from '../workshops/machinesprite/MachineSpriteWorkshop';
import { machineSpriteRules } from '../workshops/machinesprite/rules';
import { TILEMAP_KINDS, TILEMAP_SCREENS } from '../workshops/tilemap/TilemapWorkshop';
import { registerWorkshopRecovery, type WorkshopRecovery } from '../workshops/common/keptWork';
import { SID_MUSIC_WORKSHOP, SidMusicWorkshop } from '../workshops/sidmusic/SidMusicWorkshop';
import { registerAssetReader, registerCharsetConverter, registerWorkshopKind } from '../project/assetRoutes';

/**
 * One workshop of the studio: the name the Tools menu offers it under, its kind and screen, and
 * the core call that reads its asset file (import, drops, Open file, the Explorer and the crash
 * keeping's offer all check a file with it before it opens). One entry a workshop.
 */
interface Workshop {
  name: string;
  kind: string;
  screen: ComponentType<{ workshop: OpenWorkshop }>;
  /** What its kept work is called in the recovery question ("sprite"). */
  noun: string;
  read(core: Core, text: string): void;
}

const WORKSHOPS: Workshop[] = [
  { name: 'C64 Sprite Workshop', kind: C64_SPRITE_WORKSHOP, screen: C64SpriteWorkshop, noun: 'sprite', read: (core, text) => void core.call('spriteRead', { text }) },
  { name: 'Charset/Tile Editor', kind: CHARSET_WORKSHOP, screen: CharsetWorkshop, noun: 'charset', read: (core, text) => void core.call('charsetRead', { text }) },
  { name: 'Portable Shapes Editor', kind: SHAPES_WORKSHOP, screen: ShapesWorkshop, noun: 'shape set', read: (core, text) => void core.call('shapesRead', { text }) },
  { name: 'Sound Editor', kind: SOUND_EDITOR, screen: SoundEditor, noun: 'sound', read: (core, text) => void core.call('soundRead', { text }) },
  { name: 'Music Workshop', kind: MUSIC_WORKSHOP, screen: MusicWorkshop, noun: 'song', read: (core, text) => void core.call('musicSongRead', { text }) },
  { name: 'SID Music Workshop', kind: SID_MUSIC_WORKSHOP, screen: SidMusicWorkshop, noun: 'tune', read: (core, text) => void core.call('sidTuneRead', { text }) },
  ...(
    [
      [MACHINE_WORKSHOPS.NES, NesSpriteWorkshop],
      [MACHINE_WORKSHOPS.ATARI8, AtariSpriteWorkshop],
      [MACHINE_WORKSHOPS.ATARI7800, Atari7800SpriteWorkshop],
      [MACHINE_WORKSHOPS.APPLE2, Apple2GraphicsWorkshop],
    ] as const
  ).map(([m, screen]) => ({
    name: m.title,
    kind: m.kind,
    screen: screen as ComponentType<{ workshop: OpenWorkshop }>,
    noun: m.noun,
    read: (core: Core, text: string) => void (m.read as (r: ReturnType<typeof machineSpriteRules>, t: string) => unknown)(machineSpriteRules(core), text),
  })),
  ...(
    [
      ['C64 Tilemap Editor', 'tilemapC64Read', 'tile map'],
      ['NES Tilemap Editor', 'tilemapNesRead', 'NES tile map'],
      ['Atari 7800 Tilemap Editor', 'tilemapA78Read', 'Atari 7800 tile map'],
    ] as const
  ).map(([name, call, noun]) => ({
    name,
    kind: TILEMAP_KINDS[name],
    screen: TILEMAP_SCREENS[TILEMAP_KINDS[name]] as ComponentType<{ workshop: OpenWorkshop }>,
    noun,
    read: (core: Core, text: string) => void core.call(call, { text }),
  })),
];

for (const w of WORKSHOPS) {
  registerAssetReader(w.name, w.read);
  registerWorkshopKind(w.name, w.kind);
}
// A .64c dump becomes a charset project on its way in.
registerCharsetConverter((core, bytes) => core.call<string>('charsetFromDump', { bytes: [...bytes] }));

/** The workshops this studio has, by the name the Tools menu offers them under. */
export const WORKSHOP_KINDS: Record<string, string> = Object.fromEntries(WORKSHOPS.map((w) => [w.name, w.kind]));

/** The screens of the workshops that exist, by kind. */
const SCREENS: Record<string, ComponentType<{ workshop: OpenWorkshop }>> = Object.fromEntries(WORKSHOPS.map((w) => [w.kind, w.screen]));

/** How each workshop's kept work is offered back at start-up: its noun, and whether a kept text reads. */
function recoveries(studio: Studio): WorkshopRecovery[] {
  const reads = (w: Workshop) => (text: string) => {
    try {
      w.read(studio.core, text);
      return true;
    } catch {
      return false;
    }
  };
  return WORKSHOPS.map((w) => ({ kind: w.kind, noun: w.noun, readable: reads(w) }));
}

/** Registers the workshops' kept work with the start-up offer; called before it runs. */
export function registerWorkshopsRecovery(studio: Studio): void {
  registerWorkshopRecovery(studio.workshops, studio.platform, recoveries(studio));
}

/** Opens a workshop by the name the Tools menu gives it; one open workshop replaces another. */
export function openWorkshop(studio: Studio, name: string, machine: string | null): void {
  const kind = WORKSHOP_KINDS[name];
  if (!kind) {
    studio.report('info', `The ${name} is not part of this version of Marrow Studio yet.`);
    return;
  }
  // The Music Workshop waits for the Amiga's instruments unless the user has turned them on.
  if (kind === MUSIC_WORKSHOP && studio.core.targetFamily(machine ?? studio.store.get().activeTarget) === 'amiga' && !studio.store.get().settings.amigaEditors) {
    studio.report('info', AMIGA_OFF('The Music Workshop'));
    return;
  }
  studio.workshops.openWorkshop(kind, machine);
}

export function WorkshopHost({ workshop }: { workshop: OpenWorkshop }) {
  const Screen = SCREENS[workshop.kind];
  return Screen ? <Screen key={workshop.session ?? 0} workshop={workshop} /> : null;
}
