import type { Core } from '../../core';
import type { StudioState } from '../state';
import { StorageKeys, writeKey } from '../storage';
import type { Store } from '../store';

/** Stores the emulator Run uses for a target's family; an empty path means Automatic. */
export function chooseEmulator(store: Store<StudioState>, core: Core, target: string, path: string): void {
  const family = core.targetFamily(target);
  const settings = store.get().settings;
  const emulatorSelections = { ...settings.emulatorSelections };
  if (path !== '') emulatorSelections[family] = path;
  else delete emulatorSelections[family];
  const next = { ...settings, emulatorSelections };
  store.set({ settings: next });
  writeKey(StorageKeys.tools, JSON.stringify(next));
}

