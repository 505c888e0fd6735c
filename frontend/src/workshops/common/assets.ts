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

/**
 * The part of a file the marker reader can see: it looks at the first 600 characters, and 1,200
 * UTF-16 units always hold that many. A half surrogate pair at the cut is dropped, so the text
 * still crosses into core as valid UTF-8.
 */
export function markerHead(text: string): string {
  const head = text.slice(0, 1200);
  return /[\uD800-\uDBFF]$/.test(head) ? head.slice(0, -1) : head;
}

/** Where a workshop's first save proposes to write, and its save dialog's folder key. */
export interface FirstSave {
  path: string;
  dialogKey: string;
}

export function assetRules(core: Core) {
  return {
    readMarker: (text: string | null) => core.call<Marker | null>('assetMarkerRead', { text }),
    verdict: (existing: string | null, kind: AssetKind, path: string, target: string | null) =>
      core.call<OverwriteVerdict>('assetOverwriteVerdict', { existing, kind, path, target }),
    includeCandidates: (paths: string[]) => core.call<string[]>('assetIncludeCandidates', { paths }),
    includesOfKind: (files: { path: string; text: string | null }[], kind: AssetKind) =>
      core.call<string[]>('assetIncludesOfKind', { files, kind }),
    /** Every .mbi under src/, relative to src/: the listing for an include without a marker. */
    includesUnderSrc: (paths: string[]) => core.call<string[]>('assetIncludesUnderSrc', { paths }),
    /** `workshop` as core names it ("c64Sprite"); `name` names sound and song files. */
    firstSave: (workshop: string, name?: string) => core.call<FirstSave>('assetFirstSave', { workshop, name }),
    includeName: (name: string, rule: 'traversal' | 'separator') => core.call<string | null>('assetIncludeName', { name, rule }),
    assetFileName: (name: string, suffix: string) => core.call<string | null>('assetFileName', { name, suffix }),
  };
}

export type AssetRules = ReturnType<typeof assetRules>;
