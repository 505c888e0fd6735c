// What a workshop test sets up before the studio starts: a dialog script that answers the native
// dialogs in order, the stand-in compiler and assembler the build runs, and project manifests.
import { appendFileSync, chmodSync, copyFileSync, mkdirSync, symlinkSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { launchStudio, repoRoot } from './studio.mjs';
import { tempFolder } from './temp.mjs';

/**
 * An empty dialog script in a folder of its own: `path` goes to MARROW_DIALOG_SCRIPT, and
 * `answer(...)` appends the answers the next native dialogs give, one a line.
 */
export function dialogScript(prefix = 'marrow-e2e-dialogs-') {
  const path = join(tempFolder(prefix), 'dialogs.jsonl');
  writeFileSync(path, '');
  return {
    path,
    answer: (...answers) => {
      for (const a of answers) appendFileSync(path, `${JSON.stringify(a)}\n`);
    },
  };
}

/** Where the stand-in tools live under `home`, and the record the compiler writes of each run. */
export function standinPaths(home) {
  return {
    compilerPath: join(home, 'tools/marrowbasic'),
    assemblerPath: join(home, 'tools/vasm/vasm6502_oldstyle'),
    record: join(home, 'record.json'),
  };
}

/** Puts the built stand-in compiler and assembler at `tools`; each build writes `products`. */
export function installStandins(tools, products = [{ path: 'build/{stem}.prg', text: 'PRG' }]) {
  mkdirSync(dirname(tools.assemblerPath), { recursive: true });
  copyFileSync(join(repoRoot, 'build/native/tests/tools/vasm/vasm_standin'), tools.assemblerPath);
  chmodSync(tools.assemblerPath, 0o755);
  symlinkSync(join(repoRoot, 'build/native/tests/tools/marrowbasic/marrowbasic_standin'), tools.compilerPath);
  writeFileSync(`${tools.compilerPath}.json`, JSON.stringify({ record: tools.record, products }));
}

/**
 * Launches the studio over `home` and names the stand-in tools in its stored settings (the
 * build reads them from there once a test copies them into the store).
 */
export async function launchWithStandins({ display, home, tools, env = {} }) {
  const studio = await launchStudio({ display, home, env });
  const { page } = studio;
  await page.waitForFunction(() => window.studio, { timeout: 15000, polling: 50 });
  await page.evaluate((c, a) => localStorage.setItem('marrowstudio.tools', JSON.stringify({ compilerPath: c, assemblerPath: a })), tools.compilerPath, tools.assemblerPath);
  return studio;
}

/**
 * Writes a project manifest as the studio writes one (two-space JSON and a last newline) with
 * no assets yet unless `assets` lists some; `targets` only when given.
 */
export function writeManifest(path, { name, target, targets, main = 'src/main.mbs', assets = {} }) {
  const manifest = { format: 'marrow-project', version: 1, name, target };
  if (targets) manifest.targets = targets;
  manifest.main = main;
  manifest.assets = { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [], ...assets };
  writeFileSync(path, `${JSON.stringify(manifest, null, 2)}\n`);
}
