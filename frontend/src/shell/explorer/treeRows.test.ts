import { beforeAll, describe, expect, it } from 'vitest';
import { loadCore, type Core } from '../../core';
import { TreeRows, type TreeRow } from './treeRows';

let core: Core;
beforeAll(async () => {
  core = await loadCore();
});

const direct = (paths: string[], manifestFile: string, expanded: Iterable<string>) =>
  core.call<TreeRow[]>('explorerTree', { paths, manifestFile, expanded: [...expanded] });

describe('the Explorer rows kept per folder', () => {
  const paths = [
    'src/main.mbs', '\\src\\main.mbs', '/zeta/b.txt', 'docs/notes.md', 'README.md', 'game.marrow', 'src/lib/x.mbi', 'src/lib/deep/y.mbi',
    'src/a.mbs', 'sprites/hero.c64sprite.json', 'src/.hidden/y.mbs', '.git/HEAD', '.hidden/z', 'sub/game.marrow', 'src//a.mbs', 'only/.gitkeep', 'Zed.md',
  ];
  it.each([
    ['nothing open', []],
    ['a few folders open', ['src', 'docs', 'zeta']],
    ['nested folders open', ['src', 'src/lib', 'src/lib/deep', 'sub']],
    ['a folder open inside a closed one', ['src/lib']],
    ['folders that are not there', ['nowhere', 'only']],
  ])('are the rows core answers for the whole tree with %s', (_, expanded) => {
    const tree = new TreeRows((p, m, e) => direct(p, m, e));
    expect(tree.rows(paths, 'game.marrow', new Set(expanded))).toEqual(direct(paths, 'game.marrow', expanded));
  });

  it('ask core again only for the folder that changed, and stay the same as the whole tree', () => {
    const calls: string[][] = [];
    const tree = new TreeRows((p, m, e) => {
      calls.push(p);
      return direct(p, m, e);
    });
    const big = ['src/main.mbs'];
    for (let i = 0; i < 300; i++) big.push(`src/lib/f${i}.mbi`, `music/d${i % 7}/m${i}.c64music.json`, `docs/n${i}.txt`);
    const open = new Set(['src', 'music']);
    tree.rows(big, 'Big.marrow', open);
    calls.length = 0;

    const grown = [...big, 'src/appeared.mbi'];
    expect(tree.rows(grown, 'Big.marrow', open)).toEqual(direct(grown, 'Big.marrow', open));
    // The src folder and the few top-level rows; music and docs are reused.
    expect(calls.map((c) => c.length)).toEqual([302]);
    calls.length = 0;

    // A new top-level folder, then one going away, then the same paths in another order.
    const more = [...grown, 'extra/e.txt'];
    expect(tree.rows(more, 'Big.marrow', open)).toEqual(direct(more, 'Big.marrow', open));
    expect(calls.map((c) => c.length)).toEqual([1, 4]);
    calls.length = 0;
    const fewer = more.filter((p) => !p.startsWith('docs/'));
    expect(tree.rows(fewer, 'Big.marrow', open)).toEqual(direct(fewer, 'Big.marrow', open));
    expect(tree.rows([...fewer].reverse(), 'Big.marrow', open)).toEqual(direct(fewer, 'Big.marrow', open));
    expect(calls.map((c) => c.length)).toEqual([3]);

    // Opening a folder asks again for that folder only.
    calls.length = 0;
    const wider = new Set([...open, 'extra']);
    expect(tree.rows(fewer, 'Big.marrow', wider)).toEqual(direct(fewer, 'Big.marrow', wider));
    expect(calls.map((c) => c.length)).toEqual([1]);
  });
});
