import type { ComponentType } from 'react';
import type { Studio } from './context';
import type { OpenWorkshop } from './state';

/** The workshops this studio has, by the name the Tools menu offers them under. */
export const WORKSHOP_KINDS: Record<string, string> = {};

/** The screens of the workshops that exist, by kind. */
const SCREENS: Record<string, ComponentType<{ workshop: OpenWorkshop }>> = {};

/** Opens a workshop by the name the Tools menu gives it; one open workshop replaces another. */
export function openWorkshop(studio: Studio, name: string, machine: string | null): void {
  const kind = WORKSHOP_KINDS[name];
  if (!kind) {
    studio.report('info', `The ${name} is not part of this version of Marrow Studio yet.`);
    return;
  }
  studio.store.set({ workshop: { kind, machine }, helpShown: false });
}

export function WorkshopHost({ workshop }: { workshop: OpenWorkshop }) {
  const Screen = SCREENS[workshop.kind];
  return Screen ? <Screen workshop={workshop} /> : null;
}
