import type { Platform } from '../platform';

/**
 * A desktop platform over an in-memory disk, for testing the operations without the shell. It
 * answers the file commands the way the back end does (paths are absolute, "/" separated) and
 * takes dialog answers from a queue, recording what each dialog would have shown.
 */
export class FakeDesktop {
  readonly files = new Map<string, { text: string; modified: number }>();
  readonly unreadable = new Set<string>();
  readonly failWrites = new Set<string>();
  readonly answers: unknown[] = [];
  readonly shown: { kind: string; options: unknown }[] = [];
  readonly calls: { command: string; args: Record<string, unknown> }[] = [];
  readonly opened: string[] = [];
  /** Answers for commands by name, before the disk's own: a value, or throw to fail. */
  readonly handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  /** What the back end keeps in its data folder, by key (it outlives the studio, like the folder). */
  readonly kept = new Map<string, string>();
  zoom = 1;
  private clock = 1;
  root = '/home/u/Documents/Programming';

  write(path: string, text: string): void {
    this.files.set(path, { text, modified: this.clock++ });
  }

  text(path: string): string | undefined {
    return this.files.get(path)?.text;
  }

  private listing(projectPath: string) {
    const folder = projectPath.slice(0, projectPath.lastIndexOf('/'));
    const prefix = `${folder}/`;
    const known = [...this.files.keys()].some((p) => p.startsWith(prefix));
    if (!known) throw `${folder}: No such file or directory (os error 2)`;
    return [...this.files.entries()]
      .filter(([p]) => p.startsWith(prefix) && !p.slice(prefix.length).split('/').pop()!.startsWith('.marrowstudio-check-'))
      .map(([p, f]) => ({ path: p.slice(prefix.length), modified: f.modified, size: new TextEncoder().encode(f.text).length }))
      .sort((a, b) => (a.path < b.path ? -1 : a.path > b.path ? 1 : 0));
  }

  private dialog(kind: string, options: unknown): Promise<unknown> {
    this.shown.push({ kind, options });
    return Promise.resolve(this.answers.length ? this.answers.shift() : null);
  }

  readonly platform: Platform = {
    kind: 'desktop',
    identity: { name: 'MarrowStudio', version: '0.4.0', description: 'test' },
    invoke: async <T,>(command: string, args: Record<string, unknown> = {}): Promise<T> => {
      this.calls.push({ command, args });
      await Promise.resolve();
      const path = args.path as string;
      const handler = this.handlers.get(command);
      if (handler) return (await handler(args)) as T;
      switch (command) {
        case 'default_projects_root':
          return this.root as T;
        case 'read_source_file': {
          const file = this.files.get(path);
          if (this.unreadable.has(path)) throw `${path}: stream did not contain valid UTF-8`;
          if (!file) throw `${path}: No such file or directory (os error 2)`;
          return file.text as T;
        }
        case 'save_source_file':
          if (this.failWrites.has(path)) throw `${path}: Permission denied (os error 13)`;
          this.write(path, args.content as string);
          return null as T;
        case 'delete_project_file':
          this.files.delete(path);
          return null as T;
        case 'keeping_put':
          this.kept.set(args.key as string, args.text as string);
          return null as T;
        case 'keeping_drop':
          this.kept.delete(args.key as string);
          return null as T;
        case 'keeping_entries':
          return [...this.kept.entries()].sort(([a], [b]) => (a < b ? -1 : 1)).map(([key, text]) => ({ key, text })) as T;
        case 'list_project_files':
          return this.listing(args.projectPath as string).map((s) => s.path) as T;
        case 'list_project_file_states':
          return this.listing(args.projectPath as string) as T;
        default:
          throw `Unknown command ${command}`;
      }
    },
    setThemeColour: () => {},
    openExternal: (url: string) => {
      this.opened.push(url);
    },
    setZoom: (factor: number) => {
      this.zoom = factor;
    },
    openFile: async (o) => {
      const a = await this.dialog('openFile', o);
      return typeof a === 'string' ? [a] : (a as string[] | null);
    },
    openFolder: async (o) => (await this.dialog('openFolder', o)) as string | null,
    saveFile: async (o) => (await this.dialog('saveFile', o)) as string | null,
    message: async (o) => (await this.dialog('message', o)) as string | null,
    ask: async (o) => (await this.dialog('ask', o)) === 'Yes',
    prompt: async (o) => (await this.dialog('prompt', o)) as string | null,
  };
}
