import type { Core } from '../../core';

/** The Music Workshop's rules in core: the song file, the imports, the players and the mix. */

export interface Cell {
  note: string | null;
  instrument: number;
  effect: string;
  period?: number;
  volume?: number;
}
export type Row = [Cell, Cell, Cell, Cell];

export interface Track {
  id: string;
  name: string;
  enabled: boolean;
  color: string;
}

export interface Envelope {
  levels: number[];
  rates: number[];
  sustain: number;
}

export interface Instrument {
  id: number;
  name: string;
  waveform: 'pulse' | 'triangle' | 'sawtooth' | 'noise';
  duty: number;
  noiseMode: string;
  attack: number;
  decay: number;
  sustain: number;
  release: number;
  gate: number;
  arpeggio: number[];
  arpeggioRate: number;
  vibratoDepth: number;
  vibratoSpeed: number;
  vibratoDelay: number;
  tremoloDepth: number;
  tremoloSpeed: number;
  sample?: number;
  envelope?: Envelope;
}

export interface Pattern {
  id: number;
  name: string;
  rows: Row[];
}

export interface AmigaSample {
  id: number;
  name: string;
  data: string;
  lengthBytes: number;
  loopStartBytes: number;
  loopLengthBytes: number;
  volume: number;
  finetune: number;
  homePeriod?: number;
  designed?: boolean;
  harmonics?: number[];
}

export interface Song {
  format: 'marrowstudio-music';
  version: 1;
  name: string;
  author: string;
  bpm: number;
  speed: number;
  rowsPerBeat: number;
  loop: boolean;
  tracks: Track[];
  instruments: Instrument[];
  patterns: Pattern[];
  order: number[];
  amigaSamples?: AmigaSample[];
}

export interface PlayerExport {
  kind: 'portable' | 'atari7800' | 'amigaSquare' | 'amigaDma' | 'coco';
  text: string;
  includeName: string;
  /** "src/<slug>-samples.bin" for the DMA player with samples, else empty. */
  bankFile: string;
  /** The bank's bytes in Base64. */
  bank: string;
}

export const SONG_SUFFIXES = ['.marrowmusic.json', '.music'];
export const IMPORT_SUFFIXES = ['.mid', '.midi', '.txt', '.ftm', '.mod'];
export const SAMPLE_SUFFIXES = ['.wav', '.iff', '.8svx'];

/** The Target API tab's choices: the first three give the portable player. */
export const PREVIEW_TARGETS: { id: string; label: string }[] = [
  { id: 'portable', label: 'Portable' },
  { id: 'nes', label: 'NES' },
  { id: 'c64', label: 'C64' },
  { id: 'coco', label: 'CoCo' },
  { id: 'atari7800', label: 'Atari 7800' },
  { id: 'amiga', label: 'Amiga' },
];

/** The preview target a project starts with: its own machine player where it has one. */
export function defaultPreviewTarget(family: string | null): string {
  return family === 'atari7800' || family === 'amiga' ? family : 'portable';
}

export function musicRules(core: Core) {
  return {
    blank: () => core.call<Song>('musicSongBlank'),
    /** Throws "Invalid Music Workshop project file." as a CoreError. */
    read: (text: string) => core.call<Song>('musicSongRead', { text }),
    write: (song: Song) => core.call<string>('musicSongWrite', { song }),
    envelopePresets: () => core.call<Record<string, Envelope>>('musicEnvelopePresets'),
    /** A MIDI, FamiTracker or ProTracker file as a new song; throws the importer's sentence. */
    importSong: (fileName: string, bytes: number[]) => core.call<{ song: Song; warnings: string[] }>('musicImport', { fileName, bytes }),
    importSample: (song: Song, fileName: string, bytes: number[], amigaProject: boolean) =>
      core.call<{ song: Song; instrumentId: number; sampleId: number; notes: string[] }>('musicImportSample', { song, fileName, bytes, amigaProject }),
    player: (song: Song, previewTarget: string, projectTarget: string | null, compilerVersion: string) =>
      core.call<PlayerExport>('musicPlayerExport', { song, previewTarget, projectTarget: projectTarget ?? '', compilerVersion }),
    waveShapes: () => core.call<Record<string, number[]>>('musicWaveShapes'),
    /** One designed cycle: its Base64 bytes and length, and the bytes for drawing. */
    designWave: (harmonics: number[], length: number) => core.call<{ data: string; lengthBytes: number; bytes: number[] }>('musicDesignWave', { harmonics, length }),
    voiceWarning: (song: Song, target: string) => core.call<string | null>('musicVoiceWarning', { song, target }),
    /** The include name rule of the export dialog; null when refused. */
    includeName: (name: string) => core.call<string | null>('assetIncludeName', { name, rule: 'traversal' }),
  };
}
export type MusicRules = ReturnType<typeof musicRules>;
