import { describe, expect, it } from 'vitest';
import { createDesktopPlatform, type ShellObject } from './desktop';

/** A shell whose answers the test sends, in any order. */
function fakeShell(identity = '{"name":"MarrowStudio","version":"0.4.0","description":"d"}') {
  const calls: { callId: string; command: string; args: unknown }[] = [];
  let handler: (callId: string, ok: boolean, payload: string) => void = () => {};
  const shell: ShellObject = {
    identity,
    invoke: (callId, command, argsJson) => calls.push({ callId, command, args: JSON.parse(argsJson) }),
    setThemeColour: () => {},
    settled: { connect: (h) => (handler = h) },
  };
  return { shell, calls, settle: (callId: string, ok: boolean, payload: string) => handler(callId, ok, payload) };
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
});
