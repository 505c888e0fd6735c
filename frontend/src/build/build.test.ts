import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadCore } from '../core';
import { buildRules, type BuildResult, type Diagnostic } from '../core/buildRules';
import type { SourceDocument } from '../editor/document';
import { createOperations } from '../shell/studio';
import { FakeDesktop } from '../testing/fakeDesktop';
import { previewBuildBackend } from './backend';
import { Checker, OFFLOAD_LIVE_CHECK, type LiveOffload } from './checker';
import { shownOutputText } from './BottomPanel';

const P = '/w/Game';
const MANIFEST = `${P}/Game.marrow`;

function manifest(main: string, target = 'c64', extra: Record<string, unknown> = {}): string {
  return JSON.stringify({
    ...extra,
    format: 'marrow-project',
    version: 1,
    name: 'Game',
    target,
    targets: [target],
    main,
    assets: { sprites: [], charsets: [], tilemaps: [], shapes: [], sounds: [], music: [] },
  });
}

const doc = (path: string, content: string, savedContent = content): SourceDocument => ({
  id: `file:${path}`,
  path,
  name: path.slice(path.lastIndexOf('/') + 1),
  content,
  savedContent,
});

const ok = (over: Partial<BuildResult> = {}): BuildResult => ({
  success: true,
  command: 'marrowbasic build src/main.mbs',
  stdout: '',
  stderr: '',
  artifactPath: `${P}/build/c64/main.prg`,
  assemblyPath: null,
  ...over,
});

async function studioOn(disk: FakeDesktop, main = 'src/main.mbs', target = 'c64', extra: Record<string, unknown> = {}) {
  const core = await loadCore();
  disk.write(MANIFEST, manifest(main, target, extra));
  const ops = createOperations(disk.platform, core, 'dark');
  await ops.project.openProject(MANIFEST);
  ops.store.set({ output: [] });
  const log = () => ops.store.get().output.map((e) => `${e.kind}: ${e.text}`);
  // The build, check and run commands take their record under `request`.
  const commands = (name: string) => disk.calls.filter((c) => c.command === name).map((c) => c.args.request as Record<string, unknown>);
  return { ...ops, log, commands };
}

describe('Build', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    disk = new FakeDesktop();
  });

  it('builds the first source when main names a deleted file, rewrites main and says so', async () => {
    disk.write(`${P}/src/game.mbs`, 'PROC MAIN\n  PRINT 1\nENDPROC\n');
    disk.handlers.set('build_source', () => ok({ artifactPath: `${P}/build/c64/game.prg` }));
    const s = await studioOn(disk, 'src/gone.mbs');
    // Opening the project opened game.mbs; with it closed, the note says what is built instead.
    s.store.set({ documents: [], activeDocumentId: null });
    const result = await s.build.builder.build();
    expect(result?.artifactPath).toBe(`${P}/build/c64/game.prg`);
    expect(s.commands('build_source')[0]).toMatchObject({ sourcePath: `${P}/src/game.mbs`, target: 'c64' });
    expect(JSON.parse(disk.text(MANIFEST)!).main).toBe('src/game.mbs');
    const log = s.log();
    expect(log).toContain("info: The project's entry point src/gone.mbs is not in this project, so building the first source file, game.mbs.");
    expect(log).toContain(`command: Building ${P}/src/game.mbs`);
    expect(log).toContain(`success: Built ${P}/build/c64/game.prg`);
    expect(s.store.get().phase).toBe('idle');
    expect(s.store.get().lastArtifact).toBe(`${P}/build/c64/game.prg`);
  });

  it('builds the entry point while an include is active, saving the include first', async () => {
    disk.write(`${P}/src/main.mbs`, 'PROC MAIN\n  PRINT 1\nENDPROC\n');
    disk.write(`${P}/src/demo.mbi`, 'old');
    disk.handlers.set('build_source', () => ok());
    const s = await studioOn(disk);
    s.store.set({ documents: [doc(`${P}/src/demo.mbi`, "@OPTION OUTPUT_TYPE PRG\nnew", 'old')], activeDocumentId: `file:${P}/src/demo.mbi` });
    s.build.builder.setOptions({ optimize: 'size', debug: true });
    await s.build.builder.build();
    expect(disk.text(`${P}/src/demo.mbi`)).toBe('@OPTION OUTPUT_TYPE PRG\nnew');
    const request = s.commands('build_source')[0];
    expect(request).toMatchObject({
      sourcePath: `${P}/src/main.mbs`,
      outputType: 'prg',
      keepAssembly: false,
      compilerOptions: { optimize: 'size', debug: true, arrayBase: '0' },
    });
    expect(request).not.toHaveProperty('compilerPath');
    expect(s.log()).toContain(
      'info: Using the project entry point src/main.mbs. demo.mbi is not the entry point, so Run does not build it; press ▶ beside it in the project tree to build that one instead.',
    );
    expect(JSON.parse(localStorage.getItem('marrowstudio.compilerBuildOptions')!)).toMatchObject({ optimize: 'size', debug: true });
  });

  it('assembles the request from the manifest, the target, the active text and the tool settings', async () => {
    const cases: { why: string; target: string; manifest?: Record<string, unknown>; text: string; tools?: Record<string, unknown>; wanted: Record<string, unknown>; absent: string[] }[] = [
      { why: 'coco builds a cartridge', target: 'coco', text: 'PROC MAIN\nENDPROC\n', wanted: { outputType: 'cart', keepAssembly: false }, absent: ['compilerPath', 'assemblerPath', 'nasmPath', 'nesMirroring'] },
      { why: 'the source’s own output type wins, lower-cased', target: 'coco', text: "' game\n@option output_type BIN\n@OPTION OUTPUT_TYPE ROM\n", wanted: { outputType: 'bin' }, absent: [] },
      { why: 'the manifest’s mirroring passes as it is', target: 'nes', manifest: { nesMirroring: 'vertical' }, text: '', wanted: { nesMirroring: 'vertical' }, absent: ['outputType'] },
      {
        why: 'only the tool paths that are set go along',
        target: 'c64',
        text: '',
        tools: { compilerPath: '/opt/mb/marrowbasic', assemblerPath: '', nasmPath: '/usr/bin/nasm', keepAssembly: true },
        wanted: { compilerPath: '/opt/mb/marrowbasic', nasmPath: '/usr/bin/nasm', keepAssembly: true },
        absent: ['assemblerPath', 'outputType'],
      },
    ];
    for (const c of cases) {
      localStorage.clear();
      const disk = new FakeDesktop();
      disk.write(`${P}/src/main.mbs`, c.text);
      disk.handlers.set('build_source', () => ok());
      const s = await studioOn(disk, 'src/main.mbs', c.target, c.manifest);
      s.store.set({
        settings: { ...s.store.get().settings, ...c.tools },
        documents: [doc(`${P}/src/main.mbs`, c.text)],
        activeDocumentId: `file:${P}/src/main.mbs`,
      });
      await s.build.builder.build();
      const request = s.commands('build_source')[0];
      expect(request, c.why).toMatchObject({ sourcePath: `${P}/src/main.mbs`, target: c.target, ...c.wanted });
      for (const key of c.absent) expect(request, `${c.why}: ${key}`).not.toHaveProperty(key);
    }
  });

  it('refuses text files and sources that do not exist', async () => {
    const core = await loadCore();
    const s = createOperations(disk.platform, core, 'dark');
    await s.build.builder.build();
    expect(s.store.get().output.map((e) => e.text)).toEqual([
      'This project has no source file to build. Create a .mbs file under src/ or choose a run target.',
    ]);
    s.store.set({ documents: [doc('/x/notes.txt', 'hi')], activeDocumentId: 'file:/x/notes.txt', output: [] });
    await s.build.builder.build();
    expect(s.store.get().output.map((e) => e.text)).toEqual(['notes.txt is a text file and cannot be built.']);
    expect(disk.calls.some((c) => c.command === 'build_source')).toBe(false);
  });

  it('opens Problems after the first failed build only, with the build problems in it', async () => {
    disk.write(`${P}/src/main.mbs`, 'PROC MAIN\nENDPROC\n');
    disk.handlers.set('build_source', () =>
      ok({ success: false, artifactPath: null, stderr: `${P}/src/main.mbs:2:5: error: Unknown word FOO` }),
    );
    const s = await studioOn(disk);
    expect(await s.build.builder.build()).toBeNull();
    expect(s.store.get()).toMatchObject({ phase: 'error', bottomTab: 'problems' });
    expect(s.store.get().problems).toEqual([
      expect.objectContaining({ lineNumber: 2, startColumn: 5, message: 'Unknown word FOO', fileName: 'main.mbs', severity: 'error' }),
    ]);
    expect(s.log()).toContain(`error: ${P}/src/main.mbs:2:5: error: Unknown word FOO`);
    s.store.set({ bottomTab: 'output' });
    disk.handlers.set('build_source', () => {
      throw 'The compiler could not be started.';
    });
    await s.build.builder.build();
    expect(s.store.get().bottomTab).toBe('output');
    expect(s.log()).toContain('error: Build failed: The compiler could not be started.');
  });

  it('promotes a preview family that builds, and demotes it when the metadata error comes back', async () => {
    disk.write(`${P}/src/main.mbs`, 'PROC MAIN\n  PRINT 1\nENDPROC\n');
    disk.handlers.set('build_source', () => ok({ artifactPath: `${P}/build/msx/main.rom` }));
    const s = await studioOn(disk, 'src/main.mbs', 'msx');
    await s.build.builder.build();
    expect(s.store.get().verifiedTargets).toEqual(['msx']);
    expect(JSON.parse(localStorage.getItem('marrowstudio.verifiedTargets')!)).toEqual(['msx']);
    expect(s.log().filter((l) => l.includes('no longer a preview target'))).toHaveLength(1);
    disk.handlers.set('build_source', () => ok({ success: false, artifactPath: null, stderr: "error: TILE_BACKEND' has no default" }));
    await s.build.builder.build();
    expect(s.store.get().verifiedTargets).toEqual([]);
    expect(JSON.parse(localStorage.getItem('marrowstudio.verifiedTargets')!)).toEqual([]);
    expect(s.log().at(-1)).toMatch(/^error: marrowBASIC does not implement the msx target yet/);
  });

  it('reports an empty MAIN read back from disk, comments and REM lines aside', async () => {
    disk.write(`${P}/src/main.mbs`, "/* PROC MAIN */\nPROC MAIN ( ) ' start\n\nREM nothing yet\nENDPROC\n");
    disk.handlers.set('build_source', () => ok());
    const s = await studioOn(disk);
    await s.build.builder.build();
    expect(s.log().at(-1)).toMatch(/^info: main\.mbs has an empty PROC MAIN, so the built program stops at once/);
  });

  it('never runs two builds at once', async () => {
    disk.write(`${P}/src/main.mbs`, 'PROC MAIN\n  PRINT 1\nENDPROC\n');
    let finish: (r: BuildResult) => void = () => {};
    disk.handlers.set('build_source', () => new Promise<BuildResult>((resolve) => (finish = resolve)));
    const s = await studioOn(disk);
    const first = s.build.builder.build();
    await vi.waitFor(() => expect(s.store.get().phase).toBe('building'));
    expect(await s.build.builder.build()).toBeNull();
    finish(ok());
    expect(await first).not.toBeNull();
    expect(s.commands('build_source')).toHaveLength(1);
    expect(s.log()).toContain('info: A build is already running. Wait for it to finish, then build again.');
  });
});

describe('Build and run', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    disk = new FakeDesktop();
    disk.write(`${P}/src/main.mbs`, 'PROC MAIN\n  PRINT 1\nENDPROC\n');
  });

  it('launches the artifact in the only emulator the scan found and reports it', async () => {
    disk.handlers.set('build_source', () => ok());
    disk.handlers.set('run_artifact', () => 'VICE started.');
    const s = await studioOn(disk);
    s.store.set({
      emulators: { c64: [{ id: 'vice', label: 'VICE', path: '/usr/bin/x64sc' }] },
      settings: { ...s.store.get().settings, mameRomsPath: '  /roms ' },
    });
    await s.build.builder.buildAndRun();
    expect(s.commands('run_artifact')).toEqual([
      { artifactPath: `${P}/build/c64/main.prg`, emulatorPath: '/usr/bin/x64sc', mameRomsPath: '/roms', target: 'c64' },
    ]);
    expect(s.store.get().phase).toBe('running');
    expect(s.log().slice(-2)).toEqual([`success: Launched ${P}/build/c64/main.prg for Commodore 64.`, 'info: VICE started.']);
  });

  it('forgets the last artifact when the documents or the active one change', async () => {
    disk.handlers.set('build_source', () => ok());
    const s = await studioOn(disk);
    await s.build.builder.build();
    expect(s.store.get().lastArtifact).toBe(`${P}/build/c64/main.prg`);
    s.store.set((st) => ({ documents: [...st.documents, doc(`${P}/notes.txt`, '')] }));
    expect(s.store.get().lastArtifact).toBeNull();
  });

  it('stops without an artifact, and after a failed build, and says when the launch fails', async () => {
    disk.handlers.set('build_source', () => ok({ artifactPath: null }));
    const s = await studioOn(disk);
    await s.build.builder.buildAndRun();
    expect(s.log().at(-1)).toBe('error: Build succeeded but no runnable artifact was found.');

    disk.handlers.set('build_source', () => ok({ success: false, artifactPath: null, stderr: 'boom' }));
    s.store.set({ lastArtifact: `${P}/build/c64/old.prg` });
    await s.build.builder.buildAndRun();
    expect(s.commands('run_artifact')).toHaveLength(0);

    disk.handlers.set('build_source', () => ok());
    disk.handlers.set('run_artifact', () => {
      throw 'No emulator for Commodore 64 was found.';
    });
    await s.build.builder.buildAndRun();
    expect(s.store.get().phase).toBe('error');
    expect(s.log().at(-1)).toBe('error: Could not launch emulator: No emulator for Commodore 64 was found.');
  });
});

describe('the automatic check', () => {
  let disk: FakeDesktop;
  beforeEach(() => {
    localStorage.clear();
    vi.useFakeTimers();
    disk = new FakeDesktop();
  });
  afterEach(() => vi.useRealTimers());

  async function checking(main = 'PROC MAIN\nENDPROC\n') {
    disk.write(`${P}/src/main.mbs`, main);
    const s = await studioOn(disk);
    s.store.set({
      settings: { ...s.store.get().settings, compilerPath: '/opt/mb/marrowbasic' },
      documents: [doc(`${P}/src/main.mbs`, main)],
      activeDocumentId: `file:${P}/src/main.mbs`,
    });
    const stop = s.build.checker.start();
    const type = (text: string) =>
      s.store.set((st) => ({ documents: st.documents.map((d) => (d.id === `file:${P}/src/main.mbs` ? { ...d, content: text } : d)) }));
    return { ...s, stop, type };
  }

  it('checks once, 650 ms after the last keystroke, with the unsaved text', async () => {
    disk.handlers.set('check_source', () => ({ success: true, stdout: '', stderr: '', temporarySourcePath: '' }));
    const s = await checking();
    for (const t of ['P', 'PR', 'PRI', 'PRIN']) {
      s.type(t);
      await vi.advanceTimersByTimeAsync(300);
    }
    expect(s.commands('check_source')).toHaveLength(0);
    await vi.advanceTimersByTimeAsync(350);
    await s.build.checker.settled;
    expect(s.commands('check_source')).toEqual([
      { sourcePath: `${P}/src/main.mbs`, content: 'PRIN', compilerPath: '/opt/mb/marrowbasic', assemblerPath: '', nasmPath: '', target: 'c64' },
    ]);
    s.stop();
  });

  it('drops an answer that arrives after more typing, and fixes temporary paths', async () => {
    const answers: ((r: unknown) => void)[] = [];
    disk.handlers.set('check_source', () => new Promise((resolve) => answers.push(resolve)));
    const s = await checking();
    s.type('x = 1');
    await vi.advanceTimersByTimeAsync(650);
    expect(answers).toHaveLength(1);
    s.type('x = 12');
    const tmp = `${P}/src/.marrowstudio-check-1-1/main.mbs`;
    answers[0]({ success: false, stdout: '', stderr: `${tmp}:1:1: error: stale`, temporarySourcePath: tmp });
    await s.build.checker.settled;
    expect(s.store.get().problems).toEqual([]);
    await vi.advanceTimersByTimeAsync(650);
    answers[1]({ success: false, stdout: `${tmp}:1:5: warning: fresh`, stderr: '', temporarySourcePath: tmp });
    await s.build.checker.settled;
    expect(s.store.get().problems).toEqual([
      { lineNumber: 1, startColumn: 5, endColumn: 6, message: 'fresh', severity: 'warning', filePath: `${P}/src/main.mbs`, fileName: 'main.mbs' },
    ]);
    s.stop();
  });

  it('merges live DIM problems with the compiler’s, the compiler winning on its lines', async () => {
    const other = `${P}/src/other.mbi`;
    disk.handlers.set('check_source', () => ({
      success: false,
      stdout: '',
      stderr: `${P}/src/main.mbs:2:1: error: DIM needs a type`,
      temporarySourcePath: '',
    }));
    const s = await checking();
    s.store.set((st) => ({ documents: [...st.documents, doc(other, 'DIM b\n')] }));
    s.type('PROC MAIN\nDIM a\nDIM c\nENDPROC\n');
    expect(s.store.get().problems.map((p) => `${p.fileName}:${p.lineNumber}:${p.startColumn}`)).toEqual([
      'main.mbs:2:1',
      'main.mbs:3:1',
      'other.mbi:1:1',
    ]);
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    const problems = s.store.get().problems;
    expect(problems.map((p) => `${p.fileName}:${p.lineNumber}:${p.message}`)).toEqual([
      'main.mbs:2:DIM needs a type',
      'main.mbs:3:DIM declarations need a type. Add AS U8, AS I16, AS STRING, or another supported type.',
      'other.mbi:1:DIM declarations need a type. Add AS U8, AS I16, AS STRING, or another supported type.',
    ]);
    s.stop();
  });

  it('lists a line of an unsaved document once when both layers mark it, and its problems lead back to it', async () => {
    const core = await loadCore();
    const s = createOperations(disk.platform, core, 'dark');
    const checked = `${disk.root}/untitled.mbs`;
    const tmp = `${disk.root}/.marrowstudio-check-1-1/untitled.mbs`;
    disk.handlers.set('check_source', () => ({ success: false, stdout: '', stderr: `${tmp}:1:1: error: DIM needs a type`, temporarySourcePath: tmp }));
    s.store.set({ settings: { ...s.store.get().settings, compilerPath: '/opt/mb/marrowbasic' } });
    s.documents.addUnsaved('untitled.mbs', 'DIM a\nDIM b\n');
    s.store.set({ documents: [...s.store.get().documents, doc('/x/other.mbs', '')] });
    const stop = s.build.checker.start();
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    const problems = s.store.get().problems;
    expect(problems.map((p) => `${p.filePath}|${p.fileName}:${p.lineNumber} ${p.message.slice(0, 18)}`)).toEqual([
      `${checked}|untitled.mbs:1 DIM needs a type`,
      `${checked}|untitled.mbs:2 DIM declarations n`,
    ]);
    s.documents.activate('file:/x/other.mbs');
    await s.build.builder.openProblem(problems[0]);
    expect(s.store.get().activeDocumentId).toBe('untitled:untitled.mbs');
    expect(disk.calls.some((c) => c.command === 'read_source_file' && c.args.path === checked)).toBe(false);
    stop();
  });

  it('runs no compiler without a compiler path, and keeps the last problems when a check fails', async () => {
    let fail = false;
    disk.handlers.set('check_source', () => {
      if (fail) throw 'The compiler crashed.';
      return { success: false, stdout: 'garbage \u0000\u0001 without a location', stderr: '', temporarySourcePath: '' };
    });
    const s = await checking();
    s.type('A');
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    expect(s.store.get().problems.map((p) => p.message)).toEqual([
      'The compiler rejected this source. See Output for the complete compiler message.',
    ]);
    fail = true;
    s.type('AB');
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    expect(s.store.get().problems).toHaveLength(1);
    s.store.set({ settings: { ...s.store.get().settings, compilerPath: '' } });
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    expect(s.store.get().problems).toEqual([]);
    expect(s.commands('check_source')).toHaveLength(2);
    s.stop();
  });

  it('shows a failed build’s problems, checks again what was typed meanwhile, and reads no problems from a good build', async () => {
    disk.handlers.set('check_source', (args) => ({
      success: false,
      stdout: '',
      stderr: `${P}/src/main.mbs:1:1: error: checked ${(args.request as { content: string }).content}`,
      temporarySourcePath: '',
    }));
    let building = true;
    disk.handlers.set('build_source', () =>
      building
        ? ok({ success: false, artifactPath: null, stderr: `${P}/src/main.mbs:2:1: error: built` })
        : ok({ stdout: 'main.mbs: 2048 bytes' }),
    );
    const s = await checking();
    s.type('A');
    await s.build.builder.build();
    expect(s.store.get().problems.map((p) => p.message)).toEqual(['built']);
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    expect(s.store.get().problems.map((p) => p.message)).toEqual(['checked A']);
    building = false;
    await s.build.builder.build();
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    expect(s.store.get().problems.map((p) => p.message)).toEqual(['checked A']);
    s.stop();
  });

  it('forgets the compiler’s problems when another project opens', async () => {
    disk.handlers.set('check_source', () => ({ success: false, stdout: '', stderr: `${P}/src/main.mbs:1:1: error: old`, temporarySourcePath: '' }));
    const s = await checking();
    s.type('A');
    await vi.advanceTimersByTimeAsync(650);
    await s.build.checker.settled;
    expect(s.store.get().problems.map((p) => p.message)).toEqual(['old']);
    disk.write('/w/Other/Other.marrow', manifest('src/main.mbs'));
    disk.write('/w/Other/src/main.mbs', 'PROC MAIN\nENDPROC\n');
    s.store.set({ documents: [], activeDocumentId: null });
    await s.project.openProject('/w/Other/Other.marrow');
    expect(s.store.get().problems).toEqual([]);
    s.stop();
  });
});

describe('the live check of a big text', () => {
  beforeEach(() => localStorage.clear());

  it('runs off the window, shows only the answer for the text still there, and asks once per text', async () => {
    const disk = new FakeDesktop();
    const s = await studioOn(disk);
    const asked: { text: string; answer: (d: Diagnostic[] | null) => void }[] = [];
    const offload: LiveOffload = (_id, text) => new Promise((answer) => asked.push({ text, answer }));
    const checker = new Checker(s.ctx, s.build.rules, s.project, previewBuildBackend(s.build.rules, () => s.store.get().compilerOptions), 650, offload);
    const filler = "' padding\n".repeat(Math.ceil(OFFLOAD_LIVE_CHECK / 10));
    const id = `file:${P}/src/big.mbs`;
    const big = (text: string) => s.store.set({ documents: [doc(`${P}/src/big.mbs`, text)], activeDocumentId: id });
    big(`DIM a\n${filler}`);
    const stop = checker.start();
    expect(asked).toHaveLength(1);
    expect(s.store.get().problems).toEqual([]);
    const live = (text: string) => s.build.rules.liveCheck(text);
    asked[0].answer(live(asked[0].text));
    await vi.waitFor(() => expect(s.store.get().problems.map((p) => `${p.fileName}:${p.lineNumber}`)).toEqual(['big.mbs:1']));
    big(`DIM b AS U8\nDIM c\n${filler}`);
    big(`DIM b AS U8\nDIM cc\n${filler}`);
    expect(asked).toHaveLength(3);
    // The older text's answer comes last but is not shown: a newer request is out.
    asked[2].answer(live(asked[2].text));
    asked[1].answer(live(asked[1].text));
    await vi.waitFor(() => expect(s.store.get().problems.map((p) => `${p.lineNumber}:${p.endColumn}`)).toEqual(['2:7']));
    stop();
  });
});

describe('problems and the browser preview', () => {
  beforeEach(() => localStorage.clear());

  it('opens the problem’s file when it is not open and reveals its column', async () => {
    const disk = new FakeDesktop();
    disk.write(`${P}/src/main.mbs`, '');
    disk.write(`${P}/src/lib.mbi`, 'x\ny\n');
    const s = await studioOn(disk);
    await s.build.builder.openProblem({
      lineNumber: 2,
      startColumn: 3,
      endColumn: 3,
      message: 'm',
      severity: 'error',
      filePath: `${P}/src/lib.mbi`,
      fileName: 'lib.mbi',
    });
    expect(s.store.get().activeDocumentId).toBe(`file:${P}/src/lib.mbi`);
    expect(s.store.get().reveal).toEqual({ documentId: `file:${P}/src/lib.mbi`, line: 2, column: 3, endColumn: 4 });
  });

  it('checks without a compiler in the preview: the live problems stand alone', async () => {
    vi.useFakeTimers();
    try {
      const core = await loadCore();
      const s = createOperations({ ...new FakeDesktop().platform, kind: 'browser', identity: null }, core, 'dark');
      const invoked: string[] = [];
      const preview = previewBuildBackend(s.build.rules, () => s.store.get().compilerOptions);
      const backend = { ...preview, check: (r: Record<string, unknown>) => (invoked.push(String(r.sourcePath)), preview.check(r)) };
      s.store.set({
        settings: { ...s.store.get().settings, compilerPath: '/opt/mb/marrowbasic' },
        documents: [doc('/w/a.mbs', 'DIM a\n')],
        activeDocumentId: 'file:/w/a.mbs',
      });
      const watching = new Checker(s.ctx, s.build.rules, s.project, backend);
      const stop = watching.start();
      await vi.advanceTimersByTimeAsync(650);
      await watching.settled;
      expect(invoked).toEqual(['/w/a.mbs']);
      expect(s.store.get().problems.map((p) => `${p.fileName}:${p.lineNumber} ${p.message}`)).toEqual([
        'a.mbs:1 DIM declarations need a type. Add AS U8, AS I16, AS STRING, or another supported type.',
      ]);
      stop();
    } finally {
      vi.useRealTimers();
    }
  });

  it('simulates a build with the flags of the options that differ from their defaults', async () => {
    vi.useFakeTimers();
    try {
      const rules = buildRules(await loadCore());
      const options = { ...rules.compilerOptionsRead(null), arrayBase: '1' as const, showWarnings: true };
      const backend = previewBuildBackend(rules, () => options);
      const pending = backend.build({ sourcePath: 'src/main.mbs', target: 'nes', outputType: 'cart', keepAssembly: true });
      await vi.advanceTimersByTimeAsync(900);
      expect(await pending).toEqual({
        success: true,
        command: 'marrowbasic build src/main.mbs --set target=nes --set output-type=cart --set array-base=1 --show-warnings',
        stdout: 'Browser preview: simulated nes build completed.',
        stderr: '',
        artifactPath: 'src/main.prg',
        assemblyPath: 'src/assembly/generated.asm',
      });
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('the Output panel', () => {
  it('shows a huge entry by its two ends, and a normal one whole', () => {
    const big = `${'a'.repeat(50_000)}${'b'.repeat(1_000_000)}${'c'.repeat(50_000)}`;
    const shown = shownOutputText(big);
    expect(shown.length).toBeLessThan(81_000);
    expect(shown.startsWith('a'.repeat(40_000))).toBe(true);
    expect(shown.endsWith('c'.repeat(40_000))).toBe(true);
    expect(shown).toContain('\n… 1,020,000 characters not shown …\n');
    expect(shownOutputText('line 1\nline 2')).toBe('line 1\nline 2');
  });
});
