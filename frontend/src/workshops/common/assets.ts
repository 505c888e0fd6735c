import type { Core } from '../../core';

/** Typed doors to core's generated-include framework, shared by every workshop. */

export type AssetKind = 'charset' | 'tilemap' | 'sprites' | 'shapes' | 'sfx' | 'music';

export interface Marker {
  kind: AssetKind;
  name: string;
  target: string;
}

export type OverwriteState = 'new' | 'safe' | 'mismatch' | 'target-mismatch' | 'unmarked';

export interface OverwriteVerdict {
  state: OverwriteState;
  allowed: boolean;
  message: string;
}

export function assetRules(core: Core) {
  return {
    readMarker: (text: string | null) => core.call<Marker | null>('assetMarkerRead', { text }),
    verdict: (existing: string | null, kind: AssetKind, path: string, target: string | null) =>
      core.call<OverwriteVerdict>('assetOverwriteVerdict', { existing, kind, path, target }),
    includeCandidates: (paths: string[]) => core.call<string[]>('assetIncludeCandidates', { paths }),
    includesOfKind: (files: { path: string; text: string | null }[], kind: AssetKind) =>
      core.call<string[]>('assetIncludesOfKind', { files, kind }),
    includeName: (name: string, rule: 'traversal' | 'separator') => core.call<string | null>('assetIncludeName', { name, rule }),
    assetFileName: (name: string, suffix: string) => core.call<string | null>('assetFileName', { name, suffix }),
  };
}

export type AssetRules = ReturnType<typeof assetRules>;
