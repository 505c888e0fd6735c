import createCoreModule, { type CoreModule } from './generated/core.js';

export interface SupportLevel {
  level: 'supported' | 'preview' | 'new';
  badge: string;
  tooltip: string;
}

export interface MachineEntry {
  id: string;
  label: string;
  levelLabel: string;
  level: SupportLevel;
}

/** An error raised by core itself: bad arguments or a failed computation. */
export class CoreError extends Error {}

/**
 * The front end's door into core.wasm. Quick calls run here on the main thread; each is a
 * name with JSON arguments, answered synchronously.
 */
export class Core {
  constructor(private readonly module: CoreModule) {}

  call<T>(name: string, args: object = {}): T {
    const m = this.module;
    const nameText = this.toHeap(name);
    const argsText = this.toHeap(JSON.stringify(args));
    try {
      const out = m._marrow_core_call(nameText, argsText);
      if (!out) throw new CoreError(`core call ${name} ran out of memory`);
      const text = m.UTF8ToString(out);
      m._marrow_core_free(out);
      const answer = JSON.parse(text) as { ok: boolean; value?: T; error?: string };
      if (!answer.ok) throw new CoreError(answer.error ?? `core call ${name} failed`);
      return answer.value as T;
    } finally {
      m._free(nameText);
      m._free(argsText);
    }
  }

  machines(verified: readonly string[] = []): MachineEntry[] {
    return this.call('machines', { verified });
  }
  targetFamily(target: string): string {
    return this.call('targetFamily', { target });
  }
  targetLabel(target: string): string {
    return this.call('targetLabel', { target });
  }
  targetLevel(target: string, verified: readonly string[] = []): SupportLevel {
    return this.call('targetLevel', { target, verified });
  }
  labelWithLevel(target: string, verified: readonly string[] = []): string {
    return this.call('labelWithLevel', { target, verified });
  }

  private toHeap(text: string): number {
    const size = this.module.lengthBytesUTF8(text) + 1;
    const ptr = this.module._malloc(size);
    this.module.stringToUTF8(text, ptr, size);
    return ptr;
  }
}

let loading: Promise<Core> | null = null;

/** Loads core.wasm once; later calls share the same instance. */
export function loadCore(): Promise<Core> {
  loading ??= createCoreModule().then((module) => new Core(module));
  return loading;
}
