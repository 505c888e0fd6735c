/** A request to the language worker: one core call, tagged with the kind of question it answers. */
export interface WorkerRequest {
  id: number;
  /** Requests of one kind overtake each other: only the newest waiting one is computed. */
  kind: string;
  name: string;
  args: object;
}

export type WorkerAnswer =
  | { id: number; status: 'ok'; value: unknown }
  | { id: number; status: 'error'; error: string }
  | { id: number; status: 'stale' };

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * A paste can bring half a surrogate pair, which has no UTF-8 form; it becomes U+FFFD, one
 * UTF-16 unit for one, so every column stays where the editor has it.
 */
export function wellFormed<T>(value: T): T {
  if (typeof value === 'string') return value.replace(LONE_SURROGATE, '\uFFFD') as T;
  if (Array.isArray(value)) return value.map(wellFormed) as T;
  if (value && typeof value === 'object') {
    const out: Record<string, unknown> = {};
    for (const [k, v] of Object.entries(value)) out[k] = wellFormed(v);
    return out as T;
  }
  return value;
}

/** Answers queued requests, newest of each kind only, through a synchronous core call. */
export class RequestQueue {
  private waiting: WorkerRequest[] = [];
  private scheduled = false;

  constructor(
    private readonly call: (name: string, args: object) => unknown | Promise<unknown>,
    private readonly answer: (a: WorkerAnswer) => void,
    private readonly schedule: (run: () => void) => void = (run) => setTimeout(run, 0),
  ) {}

  push(request: WorkerRequest): void {
    this.waiting.push(request);
    if (this.scheduled) return;
    this.scheduled = true;
    // Let the messages already posted arrive first, so an overtaken request is never computed.
    this.schedule(() => void this.drain());
  }

  private async drain(): Promise<void> {
    while (this.waiting.length) {
      const batch = this.waiting;
      this.waiting = [];
      const newest = new Map<string, number>();
      for (const r of batch) newest.set(r.kind, r.id);
      for (const r of batch) {
        if (newest.get(r.kind) !== r.id) {
          this.answer({ id: r.id, status: 'stale' });
          continue;
        }
        try {
          const value = await this.call(r.name, wellFormed(r.args));
          this.answer({ id: r.id, status: 'ok', value });
        } catch (error) {
          this.answer({ id: r.id, status: 'error', error: error instanceof Error ? error.message : String(error) });
        }
      }
    }
    this.scheduled = false;
  }
}
