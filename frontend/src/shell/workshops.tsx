import type { ComponentType } from 'react';
import type { Studio } from './context';
import type { OpenWorkshop } from './state';
import { C64_SPRITE_WORKSHOP, C64SpriteWorkshop } from '../workshops/c64sprite/C64SpriteWorkshop';
import { CHARSET_WORKSHOP, CharsetWorkshop } from '../workshops/charset/CharsetWorkshop';
import { SHAPES_WORKSHOP, ShapesWorkshop } from '../workshops/shapes/ShapesWorkshop';
import { spriteRules } from '../workshops/c64sprite/rules';
import { charsetRules } from '../workshops/charset/rules';
import { shapeRules } from '../workshops/shapes/rules';
import { registerWorkshopRecovery, type WorkshopRecovery } from '../workshops/common/keptWork';
import { registerAssetReader, registerCharsetConverter } from '../project/assetRoutes';

// Import, drop, Open file and the Explorer check a file with its workshop's reader before it
// opens, and a .64c becomes a charset project on the way.
registerAssetReader('Charset/Tile Editor', (core, text) => void core.call('charsetRead', { text }));
registerAssetReader('Portable Shapes Editor', (core, text) => void core.call('shapesRead', { text }));
registerCharsetConverter((core, bytes) => core.call<string>('charsetFromDump', { bytes: [...bytes] }));

/** The workshops this studio has, by the name the Tools menu offers them under. */
export const WORKSHOP_KINDS: Record<string, string> = {
  'C64 Sprite Workshop': C64_SPRITE_WORKSHOP,
  'Charset/Tile Editor': CHARSET_WORKSHOP,
  'Portable Shapes Editor': SHAPES_WORKSHOP,
};

/** The screens of the workshops that exist, by kind. */
const SCREENS: Record<string, ComponentType<{ workshop: OpenWorkshop }>> = {
  [C64_SPRITE_WORKSHOP]: C64SpriteWorkshop,
  [CHARSET_WORKSHOP]: CharsetWorkshop,
  [SHAPES_WORKSHOP]: ShapesWorkshop,
};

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
  const charset = charsetRules(studio.core);
  const shapes = shapeRules(studio.core);
  return [
    { kind: C64_SPRITE_WORKSHOP, noun: 'sprite', readable: reads(sprite.read) },
    { kind: CHARSET_WORKSHOP, noun: 'charset', readable: reads(charset.read) },
    { kind: SHAPES_WORKSHOP, noun: 'shape set', readable: reads(shapes.read) },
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
