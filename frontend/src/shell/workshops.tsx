import type { ComponentType } from 'react';
import type { Studio } from './context';
import type { OpenWorkshop } from './state';
import { C64_SPRITE_WORKSHOP, C64SpriteWorkshop } from '../workshops/c64sprite/C64SpriteWorkshop';
import { spriteRules } from '../workshops/c64sprite/rules';
import { registerWorkshopRecovery, type WorkshopRecovery } from '../workshops/common/keptWork';
import { MUSIC_WORKSHOP, MusicWorkshop } from '../workshops/music/MusicWorkshop';
import { musicRules } from '../workshops/music/rules';

/** The workshops this studio has, by the name the Tools menu offers them under. */
export const WORKSHOP_KINDS: Record<string, string> = { 'C64 Sprite Workshop': C64_SPRITE_WORKSHOP, 'Music Workshop': MUSIC_WORKSHOP };

/** The screens of the workshops that exist, by kind. */
const SCREENS: Record<string, ComponentType<{ workshop: OpenWorkshop }>> = { [C64_SPRITE_WORKSHOP]: C64SpriteWorkshop, [MUSIC_WORKSHOP]: MusicWorkshop };

/** How each workshop's kept work is offered back at start-up: its noun, and whether a kept text reads. */
function recoveries(studio: Studio): WorkshopRecovery[] {
  const sprite = spriteRules(studio.core);
  const reads = (read: (text: string) => unknown) => (text: string) => {
    try {
      read(text);
      return true;
    } catch {
      return false;
    }
  };
  const music = musicRules(studio.core);
  return [
    { kind: C64_SPRITE_WORKSHOP, noun: 'sprite', readable: reads(sprite.read) },
    { kind: MUSIC_WORKSHOP, noun: 'song', readable: reads(music.read) },
  ];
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
    studio.report(
      'info',
      'The Music Workshop is switched off for the Amiga while it is still being built. Turn on "Amiga editors" in Tools - Settings - Toolchain to use it. Building and running an Amiga game is unaffected.',
    );
    return;
  }
  studio.workshops.openWorkshop(kind, machine);
}

export function WorkshopHost({ workshop }: { workshop: OpenWorkshop }) {
  const Screen = SCREENS[workshop.kind];
  return Screen ? <Screen key={workshop.session ?? 0} workshop={workshop} /> : null;
}
