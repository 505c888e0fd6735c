import type { Core } from '../../core';

/** The Sound Editor's rules in core: the sound file, steps, presets, chip values and the player. */

export type SoundFamily = 'c64' | 'nes' | 'atari7800' | 'amiga';
export type Channel = 'pulse1' | 'pulse2' | 'triangle' | 'noise';

export interface SoundStep {
  durationMs: number;
  channel: Channel;
  startHz: number;
  endHz: number;
  volume: number;
  duty: number;
  noiseMode: 'white' | 'periodic';
}

/** The SID instrument is the one the SID Music Workshop edits: core writes both the same way. */
import type { Patch as SidPatch } from '../sidmusic/rules';
export type { SidPatch };

/** The sound project file as it is saved: the selected step's fields are copied to the top. */
export interface SoundFile extends SoundStep {
  format: 'marrowstudio-sound';
  version: 1;
  name: string;
  preset: string;
  sweep: number;
  apiTarget: SoundFamily;
  sid: {
    model: 6581 | 8580;
    clock: 'pal' | 'ntsc';
    voice: number;
    masterVolume: number;
    filter: { mode: string; cutoff: number; resonance: number };
    instrument: SidPatch;
  };
  amiga: { clock: 'pal' | 'ntsc'; voice: number; masterVolume: number };
  steps: SoundStep[];
}

/** What the screen shows beside each step. */
export interface StepFacts {
  label: string;
  frames: number;
  startRegister?: number;
  endRegister?: number;
  startPeriod?: number;
  endPeriod?: number;
  level?: number;
  timer?: number;
  note?: number;
}

export interface SoundView {
  sound: SoundFile;
  steps: StepFacts[];
  totalSeconds: number;
  sequence: string;
}

export interface FamilyInfo {
  family: SoundFamily;
  suffix: string;
  /** "C64 SID", "NES", "Atari 7800 TIA", "Amiga Paula". */
  hardware: string;
  /** "SID", "APU", "TIA", "Paula". */
  chip: string;
  header: string;
  line: string;
}

export interface Preset {
  id: string;
  label: string;
  hint: string;
  patch: string;
}

/** Every file name the Sound Editor recognises, editable or only listed. */
export const SOUND_SUFFIXES = ['.c64sound.json', '.nessound.json', '.amigasound.json', '.c64sound', '.sound', '.sfx'];

export const WAVEFORMS = [
  'triangle',
  'sawtooth',
  'pulse',
  'noise',
  'triangle+sawtooth',
  'triangle+pulse',
  'sawtooth+pulse',
  'triangle+sawtooth+pulse',
  'triangle+noise',
  'sawtooth+noise',
  'pulse+noise',
  'triangle+sawtooth+noise',
  'triangle+pulse+noise',
  'sawtooth+pulse+noise',
  'triangle+sawtooth+pulse+noise',
  'silent',
] as const;

const GLYPHS: Record<string, string> = { triangle: '△', sawtooth: '╱', pulse: '▯', noise: '▦' };

/** A waveform button's label: its glyphs joined by " + ", and "∅ Silent". */
export function waveformLabel(w: string): string {
  return w === 'silent' ? '∅ Silent' : w.split('+').map((m) => GLYPHS[m]).join(' + ');
}

const DESCRIPTIONS: Record<string, string> = {
  triangle: 'soft and hollow, the quietest of the four',
  sawtooth: 'bright and buzzy - every harmonic at once',
  pulse: 'hollow, and its width decides which harmonics are missing',
  noise: "a hiss with no pitch, which is the chip's percussion",
};

/** The line under the waveform grid. */
export function waveformDescription(w: string): string {
  if (w === 'silent') return 'No oscillator at all: the gate opens and the envelope shapes nothing, which is how a player takes a voice away for a frame.';
  const members = w.split('+');
  if (members.length === 1) return `${w[0].toUpperCase()}${w.slice(1)}: ${DESCRIPTIONS[w]}. One generator.`;
  return `${members.length} generators at once - ${members.map((m) => DESCRIPTIONS[m]).join(', and ')}. The chip ANDs their outputs bit by bit, which is where its combined timbres come from: this is a shape that none of them makes alone. Ring modulation reaches the triangle here and nothing else.`;
}

export const FILTER_MODES: { mode: string; label: string }[] = [
  { mode: 'off', label: 'Off / bypass' },
  { mode: 'lowpass', label: 'Low-pass · full' },
  { mode: 'bandpass', label: 'Band-pass · thin' },
  { mode: 'lowpass+bandpass', label: 'LP + BP · full and thin' },
  { mode: 'highpass', label: 'High-pass · bright' },
  { mode: 'notch', label: 'Notch · LP + HP' },
  { mode: 'bandpass+highpass', label: 'BP + HP · thin and bright' },
  { mode: 'lowpass+bandpass+highpass', label: 'All three · LP + BP + HP' },
];

export const ATTACK_MS = [2, 8, 16, 24, 38, 56, 68, 80, 100, 250, 500, 800, 1000, 3000, 5000, 8000];
export const DECAY_RELEASE_MS = [6, 24, 48, 72, 114, 168, 204, 240, 300, 750, 1500, 2400, 3000, 9000, 15000, 24000];

/** Offsets typed as "0, 4, 7": split at blanks and commas, rounded, held to ±24; empty gives 0. */
export function parseArpeggio(text: string): number[] {
  const offsets = text
    .split(/[\s,]+/)
    .filter((t) => t !== '')
    .map(Number)
    .filter((n) => Number.isFinite(n))
    .map((n) => Math.max(-24, Math.min(24, Math.round(n))))
    .slice(0, 8);
  return offsets.length ? offsets : [0];
}

export function soundRules(core: Core) {
  return {
    familyForTarget: (target: string) => core.call<SoundFamily>('soundFamilyForTarget', { target: core.targetFamily(target) }),
    familyInfo: (family: SoundFamily) => core.call<FamilyInfo>('soundFamilyInfo', { family }),
    blank: (family: SoundFamily, name?: string) => core.call<SoundFile>('soundBlank', { family, name }),
    /** Throws "Invalid sound project file." as a CoreError. */
    read: (text: string, family: SoundFamily) => core.call<SoundFile>('soundRead', { text, family }),
    write: (sound: SoundFile) => core.call<string>('soundWrite', { sound }),
    view: (sound: SoundFile) => core.call<SoundView>('soundEditor', { sound }),
    selectStep: (sound: SoundFile, index: number) => core.call<SoundFile>('soundSelectStep', { sound, index }),
    addStep: (sound: SoundFile, index: number) => core.call<{ sound: SoundFile; index: number }>('soundAddStep', { sound, index }),
    removeStep: (sound: SoundFile, index: number) => core.call<{ sound: SoundFile; removed: boolean; index: number }>('soundRemoveStep', { sound, index }),
    presets: () => core.call<Preset[]>('soundPresets'),
    applyPreset: (sound: SoundFile, id: string) => core.call<SoundFile>('soundApplyPreset', { sound, id }),
    isSoundFile: (fileName: string) => core.call<{ sound: boolean; editable: boolean; family: SoundFamily | null }>('soundIsFile', { fileName }),
    /** Throws the one-family or empty-list sentence as a CoreError. */
    player: (sounds: SoundFile[]) => core.call<string>('soundExport', { sounds }),
    renderWav: (sound: SoundFile) => core.soundRenderWav(sound),
    /** An SFX player's include name under src/ with ".mbi", or null when the traversal rule refuses it. */
    includeName: (name: string) => core.call<string | null>('assetIncludeName', { name, rule: 'traversal' }),
  };
}

export type SoundRules = ReturnType<typeof soundRules>;

/** The selected step changed by `patch`: its copy at the top level follows, and the preset is "Custom". */
export function editStep(sound: SoundFile, index: number, patch: Partial<SoundStep>): SoundFile {
  const steps = sound.steps.map((s, i) => (i === index ? { ...s, ...patch } : s));
  return { ...sound, ...steps[index], steps, preset: 'Custom' };
}

export function editSid(sound: SoundFile, patch: Partial<SoundFile['sid']>): SoundFile {
  return { ...sound, sid: { ...sound.sid, ...patch }, preset: 'Custom' };
}

export function editPatch(sound: SoundFile, patch: Partial<SidPatch>): SoundFile {
  return editSid(sound, { instrument: { ...sound.sid.instrument, ...patch } });
}

export function editAmiga(sound: SoundFile, patch: Partial<SoundFile['amiga']>): SoundFile {
  return { ...sound, amiga: { ...sound.amiga, ...patch }, preset: 'Custom' };
}

/** The asset's name as a file stem, as the first save names it. */
export function soundSlug(name: string): string {
  return (
    name
      .toLowerCase()
      .replace(/[^a-z0-9]+/g, '-')
      .replace(/^-+|-+$/g, '') || 'sound'
  );
}

export const CHANNEL_LABELS: Record<Channel, string> = { pulse1: 'Pulse 1', pulse2: 'Pulse 2', triangle: 'Triangle', noise: 'Noise' };

/** The family of an asset file: its suffix, and for the shared NES suffix the file's own word. */
export function familyOfFile(rules: SoundRules, fileName: string, text: string): SoundFamily | null {
  const f = rules.isSoundFile(fileName).family;
  if (f !== 'nes') return f;
  try {
    return (JSON.parse(text) as { apiTarget?: unknown }).apiTarget === 'atari7800' ? 'atari7800' : 'nes';
  } catch {
    return 'nes';
  }
}
