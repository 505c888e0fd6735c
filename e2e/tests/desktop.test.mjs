// The real desktop app under Xvfb, driven through its web view.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import {
  chmodSync,
  copyFileSync,
  existsSync,
  mkdirSync,
  readdirSync,
  readFileSync,
  realpathSync,
  symlinkSync,
  writeFileSync,
} from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { after, before, describe, test } from 'node:test';
import { isolatedEnv, launchStudio, makeHome, repoRoot, studioExecutable } from '../lib/studio.mjs';
import { tempFolder } from '../lib/temp.mjs';
import { startXvfb } from '../lib/xvfb.mjs';

let xvfb;
before(async () => {
  xvfb = await startXvfb();
});
after(async () => {
  await xvfb?.stop();
});

const commit = execFileSync('git', ['rev-parse', '--short', 'HEAD'], { cwd: repoRoot, encoding: 'utf8' }).trim();

describe('the studio opens', () => {
  test('one 1280 × 800 window titled MarrowStudio with the status bar filled from every layer', async () => {
    const studio = await launchStudio({ display: xvfb.display });
    try {
      const { page } = studio;
      assert.equal(await page.title(), 'MarrowStudio');
      assert.deepEqual(await page.evaluate(() => [window.innerWidth, window.innerHeight]), [1280, 800]);
      const status = await page.$eval('.status-bar', (el) => el.innerText.split('\n').map((s) => s.trim()));
      assert.deepEqual(status.slice(-4), ['Commodore 64', 'UTF-8', 'Desktop', `v0.4.0 · ${commit}`]);
      assert.equal(status[0], 'Ready');
      const tooltip = await page.$eval('[data-testid="status-version"]', (el) => el.title);
      assert.match(tooltip, new RegExp(`^Marrow Studio 0\\.4\\.0, built \\d{4}-\\d{2}-\\d{2} from ${commit}$`));
      // The page runs under the studio's content security policy.
      const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
      assert.match(policy, /default-src 'self'/);
      const inlineBlocked = await page.evaluate(() => {
        const s = document.createElement('script');
        s.textContent = 'window.__inline = 1';
        document.head.append(s);
        return window.__inline === undefined;
      });
      assert.equal(inlineBlocked, true);
    } finally {
      await studio.close();
    }
  });

  test('without a display it says so in one sentence', () => {
    const home = makeHome();
    const env = isolatedEnv(home, '');
    delete env.DISPLAY;
    const run = spawnSync(studioExecutable, [], { env, encoding: 'utf8', timeout: 20000 });
    assert.equal(run.status, 1);
    assert.match(run.stderr, /^MarrowStudio needs a display and none was found .*xvfb-run -a make run`\.\n$/);
    const make = spawnSync('make', ['--no-print-directory', '-s', 'run'], {
      cwd: repoRoot,
      env: { ...env, PATH: process.env.PATH },
      encoding: 'utf8',
      timeout: 600000,
    });
    assert.notEqual(make.status, 0);
    assert.match(make.stdout, /There is no display to open the studio on \(DISPLAY is not set\)/);
  });
});

describe('a clean start', () => {
  // A raw DevTools session of our own: enabling its Log and Runtime domains replays what the page
  // logged before we attached, so the first start is covered; a reload is then watched live.
  async function collectErrors(page) {
    const session = await page.createCDPSession();
    const errors = [];
    session.on('Log.entryAdded', ({ entry }) => {
      if (entry.level === 'error') errors.push(`${entry.source}: ${entry.text.slice(0, 200)}${entry.url ? ` (${entry.url})` : ''}`);
    });
    session.on('Runtime.consoleAPICalled', ({ type, args }) => {
      if (type === 'error' || type === 'assert') errors.push(`console.${type}: ${args.map((a) => a.value ?? a.description).join(' ')}`);
    });
    session.on('Runtime.exceptionThrown', ({ exceptionDetails: d }) => {
      errors.push(`page error: ${d.exception?.description ?? d.text}`);
    });
    await session.send('Log.enable');
    await session.send('Runtime.enable');
    return {
      errors,
      // A round trip on the same session delivers every event queued before it.
      settle: () => session.send('Runtime.evaluate', { expression: '0' }),
    };
  }
  const started = (page) =>
    page.waitForFunction(
      () => window.marrow && document.querySelector('.status-bar')?.innerText.startsWith('Ready') &&
        performance.getEntriesByName('marrow.core.load', 'measure').length === 1,
      { timeout: 30000 },
    );

  test('logs no console error and no page error, first start and reload alike', async () => {
    const studio = await launchStudio({ display: xvfb.display });
    try {
      const { page } = studio;
      await started(page);
      // Markers on both sides of the attach prove the collector sees the past and the present.
      await page.evaluate(() => console.error('probe before attaching'));
      const { errors, settle } = await collectErrors(page);
      await settle();
      assert.deepEqual(errors, ['console.error: probe before attaching']);

      errors.length = 0;
      await page.reload({ waitUntil: 'load' });
      await started(page);
      await page.evaluate(() => console.error('probe after the reload'));
      await settle();
      assert.deepEqual(errors, ['console.error: probe after the reload']);
    } finally {
      await studio.close();
    }
  });
});

describe('file commands through the channel', () => {
  test('read, save, rename, copy, delete and list with their answers and messages', async () => {
    const studio = await launchStudio({ display: xvfb.display });
    const dir = tempFolder('marrow-e2e-project-');
    const p = (rel) => join(dir, rel);
    const call = studio.invoke;
    try {
      assert.deepEqual(await call('default_projects_root', {}), {
        ok: true,
        value: join(studio.home, 'Documents/Programming'),
      });

      assert.deepEqual(await call('save_source_file', { path: p('src/main.mbs'), content: 'PROC MAIN\r\nENDPROC\n' }), { ok: true, value: null });
      assert.deepEqual(await call('read_source_file', { path: p('src/main.mbs') }), { ok: true, value: 'PROC MAIN\r\nENDPROC\n' });
      assert.deepEqual(await call('save_binary_file', { path: p('sprites/a.bin'), bytes: [0, 1, 254, 255] }), { ok: true, value: null });
      assert.deepEqual([...readFileSync(p('sprites/a.bin'))], [0, 1, 254, 255]);
      assert.deepEqual(await call('read_binary_file', { path: p('sprites/a.bin') }), { ok: true, value: [0, 1, 254, 255] });
      writeFileSync(p('game.marrow'), '{}\n');
      writeFileSync(p('latin1.mbs'), Buffer.from([0x50, 0xe9, 0x0a]));
      mkdirSync(p('.git'));
      writeFileSync(p('.git/HEAD'), 'ref');
      writeFileSync(p('src/.marrowstudio-check-main.mbs'), 'shadow');
      symlinkSync(dir, p('src/loop'));

      // Saves replace atomically and keep the file's permissions.
      chmodSync(p('src/main.mbs'), 0o640);
      await call('save_source_file', { path: p('src/main.mbs'), content: 'PROC MAIN\nENDPROC\n' });
      assert.equal(readFileSync(p('src/main.mbs'), 'utf8'), 'PROC MAIN\nENDPROC\n');
      assert.equal(execFileSync('stat', ['-c', '%a', p('src/main.mbs')], { encoding: 'utf8' }).trim(), '640');

      assert.deepEqual(await call('read_source_file', { path: p('latin1.mbs') }), {
        ok: false,
        error: `${p('latin1.mbs')}: stream did not contain valid UTF-8`,
      });
      assert.deepEqual(await call('read_source_file', { path: p('src') }), {
        ok: false,
        error: `${p('src')}: Is a directory (os error 21)`,
      });
      assert.deepEqual(await call('rename_project_file', { path: p('latin1.mbs'), nextPath: p('src/main.mbs') }), {
        ok: false,
        error: `Cannot rename ${p('latin1.mbs')}: ${p('src/main.mbs')} already exists`,
      });
      assert.deepEqual(await call('rename_project_file', { path: p('latin1.mbs'), nextPath: p('src/old/Latin.mbs') }), { ok: true, value: null });
      assert.deepEqual(await call('copy_project_file', { path: p('src/main.mbs'), nextPath: p('src/copy.mbs') }), { ok: true, value: null });
      assert.deepEqual(await call('delete_project_file', { path: p('sprites/a.bin') }), { ok: true, value: null });
      assert.deepEqual(await call('delete_project_file', { path: p('sprites') }), {
        ok: false,
        error: `${p('sprites')}: Is a directory (os error 21)`,
      });

      const listed = await call('list_project_files', { projectPath: p('game.marrow') });
      assert.deepEqual(listed, { ok: true, value: ['game.marrow', 'src/copy.mbs', 'src/main.mbs', 'src/old/Latin.mbs'] });
      const states = await call('list_project_file_states', { projectPath: p('game.marrow') });
      assert.deepEqual(states.value.map((s) => Object.keys(s)), listed.value.map(() => ['path', 'modified', 'size']));
      assert.deepEqual(states.value.map((s) => s.size), [3, 18, 18, 3]);
      assert.ok(Math.abs(states.value[0].modified - Date.now()) < 120000);

      assert.deepEqual(await call('list_project_files', { projectPath: '' }), { ok: false, error: 'Project has no parent folder' });
      assert.deepEqual(await call('read_source_file', {}), {
        ok: false,
        error: 'invalid arguments for `read_source_file`: missing field `path`',
      });
      assert.deepEqual(await call('save_source_file', { path: p('x.mbs'), content: 42 }), {
        ok: false,
        error: 'invalid arguments for `save_source_file`: expected a string for `content`',
      });
      assert.equal(existsSync(p('x.mbs')), false);
      assert.deepEqual(await call('no_such_command', {}), {
        ok: false,
        error: 'Unknown command `no_such_command`: the studio has no such command.',
      });
    } finally {
      await studio.close();
    }
  });
});

describe('the other services answer through the same channel', () => {
  test('toolchain report, emulator scan, build and run decode and answer', async () => {
    const studio = await launchStudio({ display: xvfb.display });
    const settings = { projectsRoot: '', compilerPath: '', assemblerPath: '', nasmPath: '', emulatorPaths: [] };
    try {
      const checks = await studio.invoke('check_tools', { settings });
      assert.equal(checks.ok, true);
      assert.equal(checks.value.length, 4);
      const scan = await studio.invoke('scan_emulators', { settings });
      assert.equal(scan.ok, true);
      assert.equal(typeof scan.value, 'object');
      assert.deepEqual(await studio.invoke('cancel_emulator_scan', {}), { ok: true, value: null });
      const build = await studio.invoke('build_source', { request: {} });
      assert.equal(build.ok, false);
      assert.match(build.error, /missing field `sourcePath`/);
      const run = await studio.invoke('run_artifact', { request: { artifactPath: join(studio.home, 'none.prg'), target: 'c64' } });
      assert.equal(run.ok, false);
      assert.equal(typeof run.error, 'string');
    } finally {
      await studio.close();
    }
  });
});

describe('checking a source', () => {
  // The stand-in compiler and VASM built with the C++ tests, started by the real studio.
  const standins = join(repoRoot, 'build/native/tests/tools');
  const prefixed = (root) =>
    readdirSync(root, { recursive: true }).filter((rel) => rel.split('/').some((part) => part.startsWith('.marrowstudio-check-')));

  test('checks compile the unsaved text in a shadow; nothing stays in the project, nor in the cache once the studio closes', async () => {
    const home = makeHome();
    const src = join(home, 'Documents/MarrowStudio/game/src');
    mkdirSync(join(src, 'build/c64'), { recursive: true });
    writeFileSync(join(src, 'main.mbs'), 'PRINT "saved"\n');
    writeFileSync(join(src, 'util.mbi'), "' util\n");
    writeFileSync(join(src, 'build/c64/main.prg'), 'the last real build');
    const compilerPath = join(home, 'tools/marrowbasic');
    const assemblerPath = join(home, 'tools/vasm/vasm6502_oldstyle');
    mkdirSync(join(home, 'tools/vasm'), { recursive: true });
    symlinkSync(join(standins, 'marrowbasic/marrowbasic_standin'), compilerPath);
    const record = join(home, 'record.json');
    writeFileSync(`${compilerPath}.json`, JSON.stringify({
      record,
      stderr: '{source}:1:7: warning: stand-in\n',
      products: [{ path: '{stem}.prg' }, { path: 'build/{stem}.prg' }],
    }));
    copyFileSync(join(standins, 'vasm/vasm_standin'), assemblerPath);
    chmodSync(assemblerPath, 0o755);
    const real = realpathSync(src);
    // Qt keeps its web cache in the same folder.
    const staging = () => readdirSync(join(home, '.cache/MarrowStudio')).filter((n) => n.startsWith('check-staging-'));

    const studio = await launchStudio({ display: xvfb.display, home });
    try {
      for (const content of ['PRINT 1\n', 'PRINT 2\n']) {
        const sourcePath = join(src, 'main.mbs');
        const r = await studio.invoke('check_source', { request: { sourcePath, content, compilerPath, assemblerPath } });
        assert.equal(r.ok, true, JSON.stringify(r));
        assert.equal(r.value.success, true);
        assert.equal(r.value.stderr, `${r.value.temporarySourcePath}:1:7: warning: stand-in\n`);
        const seen = JSON.parse(readFileSync(record, 'utf8'));
        assert.equal(seen.source, content);
        assert.deepEqual(seen.sourceKinds, { build: 'folder', 'main.mbs': 'file', 'util.mbi': `-> ${real}/util.mbi` });
        assert.deepEqual(prefixed(src), []);
        assert.equal(existsSync(r.value.temporarySourcePath), false);
      }
      assert.deepEqual(staging(), [`check-staging-${studio.proc.pid}`]);
    } finally {
      await studio.close();
    }
    assert.deepEqual(staging(), []);
    assert.equal(readFileSync(join(src, 'main.mbs'), 'utf8'), 'PRINT "saved"\n');
    assert.equal(readFileSync(join(src, 'build/c64/main.prg'), 'utf8'), 'the last real build');
    assert.deepEqual(readdirSync(src).sort(), ['build', 'main.mbs', 'util.mbi']);
  });
});

describe('remembered state', () => {
  test('the theme is applied at start-up and survives a restart', async () => {
    const home = makeHome();
    let studio = await launchStudio({ display: xvfb.display, home });
    try {
      assert.equal(await studio.page.evaluate(() => document.documentElement.getAttribute('data-theme')), null);
      await studio.page.evaluate(() => localStorage.setItem('marrowstudio.theme', 'light'));
    } finally {
      await studio.close();
    }
    studio = await launchStudio({ display: xvfb.display, home });
    try {
      assert.equal(await studio.page.evaluate(() => document.documentElement.getAttribute('data-theme')), 'light');
      const background = await studio.page.evaluate(() => getComputedStyle(document.body).backgroundColor);
      assert.equal(background, 'rgb(236, 234, 227)');
    } finally {
      await studio.close();
    }
  });

  test('the window reopens at its remembered size, ignores refused sizes, and remembers a resize', async () => {
    const home = makeHome();
    const stateFile = join(home, '.config/MarrowStudio/window.json');
    mkdirSync(join(home, '.config/MarrowStudio'), { recursive: true });
    const size = async (studio) => studio.page.evaluate(() => [window.innerWidth, window.innerHeight]);

    writeFileSync(stateFile, '{"x":40,"y":30,"width":640,"height":700,"maximized":false}');
    let studio = await launchStudio({ display: xvfb.display, home });
    try {
      assert.deepEqual(await size(studio), [1280, 800]);
    } finally {
      await studio.close();
    }

    writeFileSync(stateFile, '{"x":40,"y":30,"width":1000,"height":700,"maximized":false}');
    studio = await launchStudio({ display: xvfb.display, home });
    try {
      assert.deepEqual(await size(studio), [1000, 700]);
      assert.deepEqual(await studio.page.evaluate(() => [window.screenX, window.screenY]), [40, 30]);
      // The user drags the window bigger: the new size is written within the throttle.
      execFileSync('xdotool', ['search', '--sync', '--name', '^MarrowStudio$', 'windowsize', '%@', '1100', '760'], {
        env: { ...process.env, DISPLAY: xvfb.display },
      });
      for (let i = 0; i < 50 && !readFileSync(stateFile, 'utf8').includes('"width":1100'); i++) await sleep(100);
      assert.equal(readFileSync(stateFile, 'utf8'), '{"x":40,"y":30,"width":1100,"height":760,"maximized":false}');
    } finally {
      await studio.close();
    }

    writeFileSync(stateFile, '{"x":40,"y":30,"width":1000,"height":"tall","maximized":false}');
    studio = await launchStudio({ display: xvfb.display, home });
    try {
      assert.deepEqual(await size(studio), [1280, 800]);
    } finally {
      await studio.close();
    }
    // Closing writes the final geometry.
    assert.equal(readFileSync(stateFile, 'utf8'), '{"x":0,"y":0,"width":1280,"height":800,"maximized":false}');
  });
});
