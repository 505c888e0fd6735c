import { act } from 'react';
import type { Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { loadCore, type Core } from '../../core';
import type { Platform } from '../../platform';
import { createOperations } from '../../shell/studio';
import { FakeDesktop } from '../../testing/fakeDesktop';
import { keptStoreFor } from '../../platform';
import { createKeeping, offerKept } from '../../shell/keeping';
import { registerWorkshopRecovery, workshopKey } from '../common/keptWork';
import { SHAPES_WORKSHOP } from '../shapes/ShapesWorkshop';
import { shapeRules } from '../shapes/rules';
import { CHARSET_WORKSHOP } from './CharsetWorkshop';
import { charsetRules } from './rules';
import { outputLog, showWorkshops } from '../../testing/workshopHost';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const MANIFEST = JSON.stringify(
  { format: 'marrow-project', version: 1, name: 'Game', target: 'c64', main: 'src/main.mbs', assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] } },
  null,
  2,
);

let host: HTMLDivElement;
let root: Root;
let core: Core;

beforeEach(async () => {
  core = await loadCore();
});
afterEach(() => {
  act(() => root?.unmount());
  host?.remove();
});

async function mount(platform: Platform) {
  const ops = createOperations(platform, core, 'dark');
  expect(await ops.project.openProject('/p/Game.marrow')).toBe(true);
  ops.store.set({ output: [] });
  ({ host, root } = showWorkshops(ops));
  const log = outputLog(ops);
  return { ops, log };
}

function project() {
  const disk = new FakeDesktop();
  disk.write('/p/Game.marrow', MANIFEST);
  disk.write('/p/src/main.mbs', 'PROC MAIN\nENDPROC\n');
  return disk;
}

const statusLine = () => host.querySelector('[role="status"]')!.textContent;
const byteField = () => host.querySelector<HTMLTextAreaElement>('textarea.charset-bytes')!;
function button(name: string, scope: ParentNode = host): HTMLButtonElement {
  const found = [...scope.querySelectorAll('button')].find((b) => (b.getAttribute('aria-label') ?? b.textContent!.trim()) === name);
  if (!found) throw new Error(`no button ${name}`);
  return found;
}
const click = (name: string, scope?: ParentNode) => act(() => button(name, scope).click());
function typeInto(el: HTMLInputElement | HTMLTextAreaElement, text: string) {
  const proto = el instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
  act(() => {
    Object.getOwnPropertyDescriptor(proto, 'value')!.set!.call(el, text);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
/** Byte data is applied when the field is left. */
function enterBytes(text: string) {
  typeInto(byteField(), text);
  act(() => {
    byteField().dispatchEvent(new FocusEvent('focusout', { bubbles: true }));
  });
}
async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 200 && !check(); i++) await act(() => new Promise((r) => setTimeout(r, 5)));
  if (!check()) throw new Error(`timed out waiting for ${what}`);
}
const dialog = () => host.querySelector<HTMLElement>('[role="dialog"]');
const field = (label: string) => [...dialog()!.querySelectorAll('label')].find((l) => l.textContent!.startsWith(label))!.querySelector('input')!;

describe('the Charset/Tile Editor screen', () => {
  it('takes Byte data, refuses a bad list without losing the glyph, and undoes and redoes', async () => {
    const { ops } = await mount(project().platform);
    act(() => ops.workshops.openWorkshop(CHARSET_WORKSHOP, 'c64'));
    expect(statusLine()).toBe('Blank character set');
    expect(host.querySelector('h1')!.textContent).toBe('Charset Editor');
    expect(host.textContent).toContain('Unsaved charset');
    enterBytes('$3C 0x42 129 255 0 0 0 0');
    expect(statusLine()).toBe('Updated glyph 00 from byte data');
    expect(byteField().value).toBe('$3C, $42, $81, $FF, $00, $00, $00, $00');
    expect(host.querySelector('.charset-lit')!.textContent).toBe('16 of 64 cells lit');
    enterBytes('1 2 3 4 5 6 7');
    expect(statusLine()).toBe('Byte data must contain exactly 8 values from $00 to $FF');
    expect(byteField().value).toBe('$3C, $42, $81, $FF, $00, $00, $00, $00');
    click('Undo');
    expect(byteField().value).toBe('$00, $00, $00, $00, $00, $00, $00, $00');
    click('Redo');
    expect(byteField().value).toBe('$3C, $42, $81, $FF, $00, $00, $00, $00');
  });

  it('converts to multicolour and back, warns about colour RAM below 8, and copies a glyph', async () => {
    const { ops } = await mount(project().platform);
    act(() => ops.workshops.openWorkshop(CHARSET_WORKSHOP, 'c64'));
    enterBytes('$C0 0 0 0 0 0 0 $03');
    click('Multicolour');
    expect(statusLine()).toBe('Converted to multicolour: each pair of pixels is now one colour cell.');
    expect(byteField().value).toBe('$40, $00, $00, $00, $00, $00, $00, $01');
    expect(host.querySelector('.charset-grid-label')!.textContent).toBe('4 × 8 colour cells');
    expect(host.querySelector('[role="alert"]')).toBeNull();
    const cell = [...host.querySelectorAll('label.charset-slot')].find((l) => l.textContent!.startsWith('Cell colour'))!.querySelector('select')!;
    act(() => {
      cell.value = '5';
      cell.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(host.querySelector('[role="alert"]')!.textContent).toBe(
      'Colour RAM holds 5. The VIC only shows the cell colour when colour RAM is 8..15; below that the cell renders as two-colour hi-res.',
    );
    click('Standard');
    expect(statusLine()).toBe('Converted to standard: multicolour cells collapsed to one bit.');
    expect(byteField().value).toBe('$C0, $00, $00, $00, $00, $00, $00, $03');
    click('Copy glyph');
    expect(statusLine()).toBe('Copied glyph 00 to glyph 01');
  });

  it('exports over the include it replaces with that include’s range, and refuses hand-written source', async () => {
    const disk = project();
    disk.write('/p/src/art.mbi', "' @marrow-asset kind=charset name=art target=c64\n\tCHARSET_INSTALL_RANGE 32, 16, ADDR C64_CHARSET_ART\n");
    const { ops, log } = await mount(disk.platform);
    act(() => ops.workshops.openWorkshop(CHARSET_WORKSHOP, 'c64'));
    enterBytes('1 2 3 4 5 6 7 8');
    click('Export charset include');
    expect(field('First glyph').value).toBe('64');
    expect(field('Include file name').value).toBe('charset.mbi');
    typeInto(field('Include file name'), 'Art');
    await until(() => dialog()!.textContent!.includes('Range taken from art.mbi'), 'the adopted range');
    expect(field('First glyph').value).toBe('32');
    expect(field('Last glyph').value).toBe('47');
    typeInto(field('Last glyph'), '999');
    disk.answers.push('Yes');
    act(() => dialog()!.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    await until(() => log().some((l) => l.includes('Created charset include')), 'the export');
    const rules = charsetRules(core);
    const p = rules.newProject('c64');
    p.glyphs[0] = rules.parseBytes('1 2 3 4 5 6 7 8', 'standard')!;
    expect(disk.text('/p/src/Art.mbi')).toBe(rules.include(p, 'Art.mbi', null, { first: 32, last: 255 }));
    expect(log()).toContain('success: Created charset include src/Art.mbi');

    click('Export charset include');
    typeInto(field('Include file name'), 'main.mbs');
    disk.write('/p/src/main.mbs.mbi', 'PROC MAIN\nENDPROC\n');
    act(() => dialog()!.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    await until(() => log().some((l) => l.includes('hand-written')), 'the refusal');
    expect(log()).toContain('error: src/main.mbs.mbi is not generated output - it looks like hand-written source. Refusing to overwrite it. Choose a different name.');
    expect(disk.text('/p/src/main.mbs.mbi')).toBe('PROC MAIN\nENDPROC\n');
  });

  it('opens a .64c into the current mode and a tile project onto the Atari side', async () => {
    const disk = project();
    const dump = [0x00, 0x38, 0x18, 0x3c, 0x66, 0x7e, 0x66, 0x66, 0x66, 0x00, 0xff, 0, 0, 0, 0, 0, 0, 0xff];
    disk.handlers.set('read_binary_file', () => dump);
    const { ops, log } = await mount(disk.platform);
    act(() => ops.workshops.openWorkshop(CHARSET_WORKSHOP, 'c64'));
    disk.answers.push(['/elsewhere/font.64c']);
    click('Open charset');
    await until(() => statusLine()!.startsWith('Imported'), 'the dump');
    expect(statusLine()).toBe('Imported font.64c · 2 glyphs · load address $3800');
    expect(log()).toContain('success: Imported 2 glyphs from font.64c');
    expect(byteField().value).toBe('$18, $3C, $66, $7E, $66, $66, $66, $00');

    disk.handlers.set('read_binary_file', () => [0, 0x38, 1, 2, 3]);
    disk.answers.push(['/elsewhere/short.64c']);
    click('Open charset');
    await until(() => statusLine()!.startsWith('Could not'), 'the refusal');
    expect(statusLine()).toBe('Could not load charset: C64 charset files must contain a two-byte load address and at least one glyph.');
    expect(byteField().value).toBe('$18, $3C, $66, $7E, $66, $66, $66, $00');

    const rules = charsetRules(core);
    const tiles = rules.newProject('atari8');
    tiles.glyphs[3] = rules.parseBytes('$81 0 0 0 0 0 0 $81', 'standard')!;
    disk.write('/p/tiles/level.atari8tiles.json', rules.write(tiles));
    disk.answers.push(['/p/tiles/level.atari8tiles.json']);
    click('Open charset');
    await until(() => host.querySelector('h1')!.textContent === 'Tile Editor', 'the Atari side');
    expect(log()).toContain('success: Loaded tile set from level.atari8tiles.json');
    expect(byteField().value).toBe('$81, $00, $00, $00, $00, $00, $00, $81');
    expect(host.textContent).toContain('An Atari tile is eight bytes');
    expect([...host.querySelectorAll('button')].some((b) => b.textContent === 'Multicolour')).toBe(false);
  });
});

describe('keeping unsaved glyphs', () => {
  it('keeps drawn glyphs as they are made and offers them back to the next studio', async () => {
    const disk = project();
    const first = await mount(disk.platform);
    const keep = createKeeping(keptStoreFor(disk.platform));
    first.ops.workshops.keeping = keep;
    act(() => first.ops.workshops.openWorkshop(CHARSET_WORKSHOP, 'c64'));
    enterBytes('$18 $3C $66 $7E $66 $66 $66 0');
    await act(() => new Promise((r) => setTimeout(r, 400)));
    await keep.flush();
    const key = workshopKey(CHARSET_WORKSHOP, null);
    expect(JSON.parse(JSON.parse(disk.kept.get(key)!).text).glyphs[0][1]).toEqual([0, 0, 1, 1, 1, 1, 0, 0]);
    // The studio is killed without saving (its screen never unmounts); the next one offers the glyphs back.
    const killed = { root, host };
    const next = await mount(disk.platform);
    const again = createKeeping(keptStoreFor(disk.platform));
    next.ops.workshops.keeping = again;
    const rules = charsetRules(core);
    registerWorkshopRecovery(next.ops.workshops, disk.platform, [{ kind: CHARSET_WORKSHOP, noun: 'charset', readable: (t) => (rules.read(t), true) }]);
    disk.answers.push('Yes');
    await act(() => offerKept(again));
    await until(() => !!host.querySelector('textarea.charset-bytes'), 'the recovered editor');
    expect(byteField().value).toBe('$18, $3C, $66, $7E, $66, $66, $66, $00');
    expect(host.textContent).toContain('Unsaved charset');
    act(() => killed.root.unmount());
    killed.host.remove();
  });
});

describe('New Charset', () => {
  it('refuses a folder in the name, drops a charset suffix and creates a blank standard set', async () => {
    const disk = project();
    const { ops, log } = await mount(disk.platform);
    act(() => ops.workshops.openWorkshop(CHARSET_WORKSHOP, 'c64'));
    click('New Charset');
    expect(field('Charset name').value).toBe('charset.c64charset.json');
    typeInto(field('Charset name'), 'a/b');
    act(() => dialog()!.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    expect(dialog()!.querySelector('[role="alert"]')!.textContent).toBe('Enter a charset name without folder separators.');
    typeInto(field('Charset name'), 'Font.atari8charset.json');
    act(() => dialog()!.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    await until(() => log().some((l) => l.startsWith('success: Created new charset')), 'the create');
    expect(log()).toContain('success: Created new charset charsets/Font.c64charset.json');
    const created = charsetRules(core).read(disk.text('/p/charsets/Font.c64charset.json')!);
    expect(created.mode).toBe('standard');
    expect(created.glyphs.every((g) => g.every((row) => row.every((v) => v === 0)))).toBe(true);
    expect(ops.store.get().project.manifest.assets.charsets).toEqual(['charsets/Font.c64charset.json']);
    expect(host.querySelector('.workshop-subtitle')!.textContent).toBe('Font.c64charset.json');
  });
});

/** Files dropped on the workshop, as the window hands them over. */
function drop(files: File[]) {
  const target = host.querySelector('section[aria-label="Charset/Tile Editor"]')!;
  const transfer = { files, types: ['Files'] };
  for (const type of ['dragenter', 'drop']) {
    const e = new Event(type, { bubbles: true, cancelable: true });
    Object.defineProperty(e, 'dataTransfer', { value: transfer });
    act(() => {
      target.dispatchEvent(e);
    });
  }
}

describe('drops onto the Charset/Tile Editor', () => {
  it('takes the first charset file, refuses anything else, and keeps the glyphs on a bad dump', async () => {
    const { ops, log } = await mount(project().platform);
    act(() => ops.workshops.openWorkshop(CHARSET_WORKSHOP, 'c64'));
    drop([new File(['hello'], 'notes.txt')]);
    expect(statusLine()).toBe('Drop a .c64charset.json project or a .64c character dump to import it.');
    drop([new File(['x'], 'notes.txt'), new File([new Uint8Array([0, 0x20, 0xaa, 0x55, 0, 0, 0, 0, 0, 0x0f])], 'Font.64C')]);
    await until(() => statusLine()!.startsWith('Imported'), 'the dropped dump');
    expect(statusLine()).toBe('Imported Font.64C · 1 glyphs · load address $2000');
    expect(log()).toContain('success: Imported 1 glyphs from Font.64C');
    expect(byteField().value).toBe('$AA, $55, $00, $00, $00, $00, $00, $0F');
    drop([new File([new Uint8Array(2 + 8 * 300)], 'big.64c')]);
    await until(() => statusLine()!.startsWith('Could not'), 'the refusal');
    expect(statusLine()).toBe('Could not load charset: C64 charset files cannot contain more than 256 glyphs.');
    expect(byteField().value).toBe('$AA, $55, $00, $00, $00, $00, $00, $0F');
    drop([new File(['{"format":"marrowstudio-atari8-tiles","version":1,"mode":"multicolor","glyphs":[]}'], 'bad.atari8tiles.json')]);
    await until(() => statusLine()!.includes('tile set'), 'the tile refusal');
    expect(statusLine()).toBe('Could not load tile set: Invalid charset project file.');
    expect(host.querySelector('h1')!.textContent).toBe('Charset Editor');
  });
});

describe('the Portable Shapes Editor screen', () => {
  it('adds and removes shapes, reads bytes, and exports the portable include', async () => {
    const disk = project();
    disk.write('/p/src/x-sprites.mbi', "' @marrow-asset kind=sprites name=x target=c64\n");
    const { ops, log } = await mount(disk.platform);
    act(() => ops.workshops.openWorkshop(SHAPES_WORKSHOP, null));
    expect(statusLine()).toBe('Blank shape');
    click('Remove');
    expect(statusLine()).toBe('A set needs at least one shape');
    click('Add shape');
    expect(statusLine()).toBe('Added a shape');
    expect(host.querySelector('.charset-centre')!.textContent).toContain('The exported symbol is SHAPES_ART_SHAPE_2');
    enterBytes('3c 66');
    expect(statusLine()).toBe('Applied bytes to the shape');
    expect(byteField().value).toBe('60, 66, 0, 0, 0, 0, 0, 0');
    enterBytes('1,2,x');
    expect(statusLine()).toBe('Enter up to eight byte values, separated by commas or spaces');
    expect(byteField().value).toBe('60, 66, 0, 0, 0, 0, 0, 0');

    click('Export shapes include');
    expect(field('Include file name').value).toBe('art.mbi');
    act(() => dialog()!.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    await until(() => log().some((l) => l.includes('portable shapes include')), 'the export');
    const rules = shapeRules(core);
    const set = rules.newSet('sprites');
    set.shapes.push({ name: 'SHAPE_2', glyph: rules.parseBytes('3c 66')! });
    const first = rules.include(set, 'art.shapes.json');
    expect(disk.text('/p/src/art.mbi')).toBe(first);
    // Over the portable include it made: asked first, and a No leaves it as it was.
    enterBytes('1');
    click('Export shapes include');
    disk.answers.push('No');
    act(() => dialog()!.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    await until(() => disk.shown.some((d) => d.kind === 'ask'), 'the question');
    expect((disk.shown.find((d) => d.kind === 'ask')!.options as { message: string }).message).toBe('Replace the generated portable shapes include src/art.mbi?');
    await until(() => !dialog(), 'the dialog to close');
    expect(disk.text('/p/src/art.mbi')).toBe(first);

    click('Export shapes include');
    typeInto(field('Include file name'), 'x-sprites');
    act(() => dialog()!.querySelector('form')!.dispatchEvent(new Event('submit', { bubbles: true, cancelable: true })));
    await until(() => log().some((l) => l.includes('other generated output')), 'the refusal');
    expect(disk.text('/p/src/x-sprites.mbi')).toBe("' @marrow-asset kind=sprites name=x target=c64\n");
    click('Remove');
    expect(statusLine()).toBe('Removed a shape');
  });
});
