// The build shortcuts: Ctrl+B and Ctrl+R, or ⌘B and ⌘R on macOS.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { loadCore } from '../core';
import { FakeDesktop } from '../testing/fakeDesktop';
import type { Studio } from './context';
import { createOperations } from './studio';

// The find bar lives with the code editor, which does not load without a browser.
vi.mock('../editor/EditorArea', () => ({ openFind: () => {} }));

const platform = Object.getOwnPropertyDescriptor(Navigator.prototype, 'platform')!;
afterEach(() => {
  Object.defineProperty(Navigator.prototype, 'platform', platform);
  vi.resetModules();
});

describe('the build shortcuts', () => {
  it.each([
    { system: 'Linux x86_64', modifier: { ctrlKey: true }, runs: true },
    { system: 'Win32', modifier: { ctrlKey: true }, runs: true },
    { system: 'MacIntel', modifier: { metaKey: true }, runs: true },
    { system: 'Linux x86_64', modifier: { ctrlKey: true, altKey: true }, runs: false },
  ])('on $system with $modifier: B builds and R builds and runs: $runs', async ({ system, modifier, runs }) => {
    Object.defineProperty(Navigator.prototype, 'platform', { get: () => system, configurable: true });
    const { installShortcuts } = await import('./commands');
    const disk = new FakeDesktop();
    disk.write('/w/main.mbs', 'PROC MAIN\n  PRINT 1\nENDPROC\n');
    disk.handlers.set('build_source', () => ({ success: true, command: '', stdout: '', stderr: '', artifactPath: '/w/main.prg', assemblyPath: null }));
    disk.handlers.set('run_artifact', () => null);
    const s = createOperations(disk.platform, await loadCore(), 'dark');
    s.store.set({ documents: [{ id: 'file:/w/main.mbs', path: '/w/main.mbs', name: 'main.mbs', content: 'PROC MAIN\n  PRINT 1\nENDPROC\n', savedContent: 'PROC MAIN\n  PRINT 1\nENDPROC\n' }], activeDocumentId: 'file:/w/main.mbs' });
    const stop = installShortcuts({ ...s, editor: null } as unknown as Studio);
    const count = (command: string) => disk.calls.filter((c) => c.command === command).length;
    try {
      const key = (k: string) => {
        const event = new KeyboardEvent('keydown', { key: k, bubbles: true, cancelable: true, ...modifier });
        document.body.dispatchEvent(event);
        return event.defaultPrevented;
      };
      expect(key('b')).toBe(runs);
      await vi.waitFor(() => expect(s.store.get().phase).not.toBe('building'));
      expect(count('build_source')).toBe(runs ? 1 : 0);
      expect(key('r')).toBe(runs);
      if (runs) await vi.waitFor(() => expect(count('run_artifact')).toBe(1));
      expect(count('build_source')).toBe(runs ? 2 : 0);
      expect(count('run_artifact')).toBe(runs ? 1 : 0);
    } finally {
      stop();
    }
  });
});
