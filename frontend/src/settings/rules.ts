import type { Core } from '../core';
import type { StudioSettings } from '../shell/state';
import type { Theme } from '../shell/theme';

export const DEFAULT_HIGHLIGHT = '#f0b44d';
export const SCALE_MIN = 0.85;
export const SCALE_MAX = 1.6;

/** A colour in hue (degrees), saturation and value (0 to 1). */
export interface Hsv {
  h: number;
  s: number;
  v: number;
}

/**
 * The settings record's rules and the highlight colour maths, all decided by core: the record's
 * defaults and older fields, colour normalising, the accent palette and the picker's conversions.
 */
export class SettingsRules {
  constructor(private readonly core: Core) {}

  /** The stored text (null when the key is missing) read as a whole record. */
  read(text: string | null): StudioSettings {
    return this.core.call('readSettings', { text });
  }

  defaults(): StudioSettings {
    return this.core.call('defaultSettings');
  }

  normaliseColour(value: unknown): string {
    return this.core.call('normaliseColour', { value });
  }

  /** `--{name}` values for the window, or null when the stock palette applies. */
  accentOverrides(highlight: string, theme: Theme): Record<string, string> | null {
    return this.core.call('accentOverrides', { highlight, theme });
  }

  /** The text colour on a fill of `colour`. */
  ink(colour: string): string {
    return this.core.call('highlightInk', { colour });
  }

  hsvToHex(h: number, s: number, v: number): string {
    return this.core.call('hsvToHex', { h, s, v });
  }

  /** The picker's position for `colour`, keeping its own hue and saturation while they still make it. */
  pickerHsv(colour: string, current?: { h: number; s: number }): Hsv {
    return this.core.call('pickerHsv', current ? { colour, h: current.h, s: current.s } : { colour });
  }
}
