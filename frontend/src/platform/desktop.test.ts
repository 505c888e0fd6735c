import { describe, expect, it } from 'vitest';
import { createDesktopPlatform, type ShellObject } from './desktop';

/** A shell whose answers the test sends, in any order. */
function fakeShell(identity = '{"name":"MarrowStudio","version":"0.4.0","description":"d"}') {
  const calls: { callId: string; command: string; args: unknown }[] = [];
  let handler: (callId: string, ok: boolean, payload: string) => void = () => {};
  const dialogs: { callId: string; kind: string; options: unknown }[] = [];
  const opened: string[] = [];
  let dialogHandler: (callId: string, answerJson: string) => void = () => {};
  const shell: ShellObject = {
    identity,
    invoke: (callId, command, argsJson) => calls.push({ callId, command, args: JSON.parse(argsJson) }),
    setThemeColour: () => {},
    openExternal: (url) => opened.push(url),
    setZoomFactor: () => {},
    settled: { connect: (h) => (handler = h) },
    showDialog: (callId, kind, optionsJson) => dialogs.push({ callId, kind, options: JSON.parse(optionsJson) }),
    dialogSettled: { connect: (h) => (dialogHandler = h) },
  };
  return {
    shell,
    calls,
    opened,
    dialogs,
    settle: (callId: string, ok: boolean, payload: string) => handler(callId, ok, payload),
    answer: (callId: string, answerJson: string) => dialogHandler(callId, answerJson),
  };
}

describe('desktop platform', () => {
  it('matches answers to calls by id, whatever their order', async () => {
    const { shell, calls, settle } = fakeShell();
    const platform = createDesktopPlatform(shell);
    const first = platform.invoke('read_source_file', { path: '/a' });
    const second = platform.invoke('default_projects_root');
    expect(calls.map((c) => [c.command, c.args])).toEqual([
      ['read_source_file', { path: '/a' }],
      ['default_projects_root', {}],
    ]);
    expect(calls[0].callId).not.toEqual(calls[1].callId);
    settle(calls[1].callId, true, '"/home/u/Documents/Programming"');
    settle(calls[0].callId, false, '"/a: No such file or directory (os error 2)"');
    await expect(second).resolves.toBe('/home/u/Documents/Programming');
    await expect(first).rejects.toBe('/a: No such file or directory (os error 2)');
    settle(calls[0].callId, true, 'null'); // a late duplicate changes nothing
  });

  it('rejects with a readable sentence when the answer is not JSON', async () => {
    const { shell, calls, settle } = fakeShell();
    const call = createDesktopPlatform(shell).invoke('list_project_files', { projectPath: '' });
    settle(calls[0].callId, true, '{broken');
    await expect(call).rejects.toMatch(/^The studio sent an answer that could not be read: \{broken/);
  });

  it('reads the identity the shell reports, and none when it is unreadable', () => {
    expect(createDesktopPlatform(fakeShell().shell).identity?.version).toBe('0.4.0');
    expect(createDesktopPlatform(fakeShell('nonsense').shell).identity).toBeNull();
  });

  it('asks the shell for native dialogs and reads each kind of answer', async () => {
    const { shell, dialogs, answer } = fakeShell();
    const platform = createDesktopPlatform(shell);
    const open = platform.openFile({ title: 'Open', filters: [{ name: 'Marrow project', extensions: ['marrow'] }] });
    const one = platform.openFile({ multiple: false });
    const save = platform.saveFile({ defaultPath: '/p/x.mbs' });
    const yes = platform.ask({ message: 'Close x without saving your changes?' });
    const no = platform.ask({ message: 'Again?' });
    const name = platform.prompt({ title: 'Rename project', defaultValue: 'Old' });
    const cancelled = platform.prompt({ title: 'Rename project' });
    expect(dialogs.map((d) => d.kind)).toEqual(['openFile', 'openFile', 'saveFile', 'ask', 'ask', 'prompt', 'prompt']);
    expect(dialogs[0].options).toEqual({ title: 'Open', filters: [{ name: 'Marrow project', extensions: ['marrow'] }] });
    answer(dialogs[0].callId, '["/a/b.marrow","/a/c.mbs"]');
    answer(dialogs[1].callId, '"/a/one.mbs"');
    answer(dialogs[2].callId, 'null');
    answer(dialogs[3].callId, '"Yes"');
    answer(dialogs[4].callId, '"No"');
    answer(dialogs[5].callId, '"New name"');
    answer(dialogs[6].callId, 'not json');
    await expect(open).resolves.toEqual(['/a/b.marrow', '/a/c.mbs']);
    await expect(one).resolves.toEqual(['/a/one.mbs']);
    await expect(save).resolves.toBeNull();
    await expect(yes).resolves.toBe(true);
    await expect(no).resolves.toBe(false);
    await expect(name).resolves.toBe('New name');
    await expect(cancelled).resolves.toBeNull();
  });

  it('hands only http, https and mailto addresses to the system browser', () => {
    const { shell, opened } = fakeShell();
    const platform = createDesktopPlatform(shell);
    for (const url of ['https://example.org/a', ' HTTP://x.y', 'mailto:me@example.org', 'file:///etc/passwd', 'javascript:alert(1)', 'ftp://x', '../ref/print.md']) {
      platform.openExternal(url);
    }
    expect(opened).toEqual(['https://example.org/a', 'HTTP://x.y', 'mailto:me@example.org']);
  });
});
