import type { Platform } from '../platform';

/** One entry of `list_project_file_states`. */
export interface FileState {
  path: string;
  modified: number;
  size: number;
}

/**
 * The file commands the project model and the documents use. Writes made by the studio itself
 * are counted while in flight, so the project watcher can tell them from changes made outside.
 */
export class ProjectFiles {
  private inFlight = 0;
  /** Set when another project becomes current and whenever the studio's own writes settle. */
  suppressNextPoll = true;

  constructor(private readonly platform: Platform) {}

  get desktop(): boolean {
    return this.platform.kind === 'desktop';
  }

  /** True while any of the studio's own file operations is still running. */
  get busy(): boolean {
    return this.inFlight > 0;
  }

  /** Runs one of the studio's own file operations (and builds) under the in-flight count. */
  async own<T>(command: string, args: Record<string, unknown>): Promise<T> {
    this.inFlight++;
    try {
      return await this.platform.invoke<T>(command, args);
    } finally {
      this.inFlight--;
      if (this.inFlight === 0) this.suppressNextPoll = true;
    }
  }

  read(path: string): Promise<string> {
    return this.platform.invoke<string>('read_source_file', { path });
  }
  save(path: string, content: string): Promise<null> {
    return this.own('save_source_file', { path, content });
  }
  saveBinary(path: string, bytes: number[]): Promise<null> {
    return this.own('save_binary_file', { path, bytes });
  }
  remove(path: string): Promise<null> {
    return this.own('delete_project_file', { path });
  }
  rename(path: string, nextPath: string): Promise<null> {
    return this.own('rename_project_file', { path, nextPath });
  }
  copy(path: string, nextPath: string): Promise<null> {
    return this.own('copy_project_file', { path, nextPath });
  }
  list(manifestPath: string): Promise<string[]> {
    return this.platform.invoke<string[]>('list_project_files', { projectPath: manifestPath });
  }
  /** The size and time of each file (anywhere), null for one that is not there. */
  stamps(paths: string[]): Promise<({ modified: number; size: number } | null)[]> {
    return this.platform.invoke('file_states', { paths });
  }
  states(manifestPath: string): Promise<FileState[]> {
    return this.platform.invoke<FileState[]>('list_project_file_states', { projectPath: manifestPath });
  }

  private projectsRoot: Promise<string | null> | null = null;
  /** The back end's default Projects folder, asked once. */
  defaultProjectsRoot(): Promise<string | null> {
    if (!this.desktop) return Promise.resolve(null);
    this.projectsRoot ??= this.platform.invoke<string>('default_projects_root').catch(() => null);
    return this.projectsRoot;
  }
}
