import type { Core } from '../../core';

export interface Cell {
  note: string | null;
  instrument: number;
  effect: string;
}
export type Row = [Cell, Cell, Cell];
export interface Pattern {
  id: number;
  name: string;
  rows: Row[];
}
export interface Patch {
  id: number;
  name: string;
  waveform: string;
  pulseWidth: number;
  attack: number;
  decay: number;
  sustain: number;
  release: number;
  gateTicks: number;
  arpeggio: number[];
  arpeggioRate: number;
  vibratoDepth: number;
  vibratoSpeed: number;
  vibratoDelay: number;
  vibratoPhase: number;
  pulseModDepth: number;
  pulseModSpeed: number;
  ringMod: boolean;
  sync: boolean;
  filter: boolean;
  hardRestart: boolean;
  waveTable: { tick: number; waveform: string }[];
}
export interface Tune {
  format: string;
  version: number;
  name: string;
  author: string;
  model: '6581' | '8580';
  clock: 'pal' | 'ntsc';
  bpm: number;
  speed: number;
  masterVolume: number;
  filter: { mode: string; cutoff: number; resonance: number };
  instruments: Patch[];
  patterns: Pattern[];
  order: number[];
  loop: boolean;
  voiceEnabled: [boolean, boolean, boolean];
  patternEnabled: number[];
  tuningCents?: number;
  stream?: unknown;
  voiceStealGuard?: unknown;
}

export interface Imported {
  tune: Tune;
  warnings: string[];
  limitedTo64Patterns: boolean;
  seconds?: number;
}

/** A song preview's figures before it renders; the texts only when the song is too long to hold whole. */
export interface PreviewPlan {
  bytes: number;
  long: boolean;
  dialogText?: string;
  explanation?: string;
  longStatus?: string;
  cappedStatus?: string;
  cappedSeconds?: number;
}

export const TUNE_SUFFIX = '.c64music.json';

/** Typed doors to the SID calls of core. */
export function sidRules(core: Core) {
  return {
    blank: () => core.call<Tune>('sidTuneBlank', {}),
    demo: () => core.call<Tune>('sidTuneDemo', {}),
    read: (text: string) => core.call<Tune>('sidTuneRead', { text }),
    write: (tune: Tune) => core.call<string>('sidTuneWrite', { tune }),
    /** Passes the tune through the reader's rules, as a saved and reopened file would be. */
    normalise: (tune: Tune) => core.call<Tune>('sidTuneRead', { text: core.call<string>('sidTuneWrite', { tune }) }),
    exportTracker: (tune: Tune, includeName?: string) => core.call<{ text: string; memory: string }>('sidExport', { tune, player: 'tracker', includeName }),
    exportExact: (tune: Tune, includeName?: string) => core.call<{ text: string; includeName: string; bytes: number }>('sidExport', { tune, player: 'exact', includeName }),
    previewPlan: (seconds: number) => core.call<PreviewPlan>('sidPreviewPlan', { seconds }),
    renderStatus: (seconds: number, percent?: number) => core.call<string>('sidRenderStatus', percent === undefined ? { seconds } : { seconds, percent }),
    importTune: (fileName: string, bytes: Uint8Array) => core.call<Imported>('sidImport', { fileName, bytes: Array.from(bytes) }),
  };
}
export type SidRules = ReturnType<typeof sidRules>;
