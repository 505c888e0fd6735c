import type { ComponentType } from 'react';
import type { Studio } from './context';
import type { OpenWorkshop } from './state';
import { C64_SPRITE_WORKSHOP, C64SpriteWorkshop } from '../workshops/c64sprite/C64SpriteWorkshop';
import { spriteRules } from '../workshops/c64sprite/rules';
import { registerWorkshopRecovery, type WorkshopRecovery } from '../workshops/common/keptWork';
import { Apple2GraphicsWorkshop, Atari7800SpriteWorkshop, AtariSpriteWorkshop, MACHINE_WORKSHOPS, NesSpriteWorkshop } from '../workshops/machinesprite/MachineSpriteWorkshop';
import { machineSpriteRules } from '../workshops/machinesprite/rules';
import { TILEMAP_KINDS, TILEMAP_SCREENS } from '../workshops/tilemap/TilemapWorkshop';

/** The workshops this studio has, by the name the Tools menu offers them under. */
export const WORKSHOP_KINDS: Record<string, string> = {
  'C64 Sprite Workshop': C64_SPRITE_WORKSHOP,
  'NES Sprite Workshop': MACHINE_WORKSHOPS.NES.kind,
  'Atari Sprite Workshop': MACHINE_WORKSHOPS.ATARI8.kind,
  'Atari 7800 Sprite Workshop': MACHINE_WORKSHOPS.ATARI7800.kind,
  'Apple II Graphics Workshop': MACHINE_WORKSHOPS.APPLE2.kind,
  ...TILEMAP_KINDS,
};

/** The screens of the workshops that exist, by kind. */
const SCREENS: Record<string, ComponentType<{ workshop: OpenWorkshop }>> = {
  [C64_SPRITE_WORKSHOP]: C64SpriteWorkshop,
  [MACHINE_WORKSHOPS.NES.kind]: NesSpriteWorkshop,
  [MACHINE_WORKSHOPS.ATARI8.kind]: AtariSpriteWorkshop,
  [MACHINE_WORKSHOPS.ATARI7800.kind]: Atari7800SpriteWorkshop,
  [MACHINE_WORKSHOPS.APPLE2.kind]: Apple2GraphicsWorkshop,
  ...(TILEMAP_SCREENS as Record<string, ComponentType<{ workshop: OpenWorkshop }>>),
};

/** Whether a file's text reads as an asset of the workshop named (throws the reader's sentence). */
export function checkWorkshopAsset(studio: Studio, name: string, text: string): void {
  if (name === 'C64 Sprite Workshop') {
    spriteRules(studio.core).read(text);
    return;
  }
  const machine = Object.values(MACHINE_WORKSHOPS).find((m) => m.title === name);
  if (machine) (machine.read as (r: ReturnType<typeof machineSpriteRules>, t: string) => unknown)(machineSpriteRules(studio.core), text);
}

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
  const machines = machineSpriteRules(studio.core);
  return [
    { kind: C64_SPRITE_WORKSHOP, noun: 'sprite', readable: reads(sprite.read) },
    ...Object.values(MACHINE_WORKSHOPS).map((m) => ({
      kind: m.kind,
      noun: m.noun,
      readable: reads((text) => (m.read as (r: typeof machines, t: string) => unknown)(machines, text)),
    })),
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
  studio.workshops.openWorkshop(kind, machine);
}

export function WorkshopHost({ workshop }: { workshop: OpenWorkshop }) {
  const Screen = SCREENS[workshop.kind];
  return Screen ? <Screen key={workshop.session ?? 0} workshop={workshop} /> : null;
}
