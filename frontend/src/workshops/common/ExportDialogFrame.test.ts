import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore } from '../../core';
import { assetRules, type AssetRules } from './assets';
import { includeNameCheck } from './ExportDialogFrame';

let rules: AssetRules;
beforeAll(async () => {
  rules = assetRules(await loadCore());
});

const outcome = (check: (name: string) => string, name: string) => {
  try {
    return check(name);
  } catch (e) {
    return `refused: ${(e as Error).message}`;
  }
};

describe('the include-name check of the export dialogs', () => {
  it.each([
    ['  ship-sprites ', 'ship-sprites.mbi'],
    ['levels/one-sprites.MBI', 'levels/one-sprites.MBI'],
    ['../ship-sprites', 'refused: Enter a valid include name without folder traversal.'],
    ['a//b-sprites', 'refused: Enter a valid include name without folder traversal.'],
    ['a\\b-sprites', 'refused: Enter a valid include name without folder traversal.'],
    ['', 'refused: Enter a valid include name without folder traversal.'],
    ['ship.mbi', 'refused: Sprite includes must end in -sprites.mbi.'],
  ])('%j → %s', (name, expected) => {
    const check = includeNameCheck(rules, 'Enter a valid include name without folder traversal.', {
      ending: { suffix: '-sprites.mbi', refusal: 'Sprite includes must end in -sprites.mbi.' },
    });
    expect(outcome(check, name)).toBe(expected);
  });

  it('refuses any folder under the separator rule', () => {
    const check = includeNameCheck(rules, 'SFX player names must stay inside src/.', { rule: 'separator' });
    expect(outcome(check, 'sfx/player')).toBe('refused: SFX player names must stay inside src/.');
    expect(outcome(check, 'player')).toBe('player.mbi');
  });
});
