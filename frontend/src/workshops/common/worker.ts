import { coreWasmModule } from '../../core';
import type { WorkerJob } from './coreWorker';

interface Waiting {
  resolve(value: unknown): void;
  reject(error: Error): void;
  progress?(note: unknown): void;
  part?(value: unknown): void;
}

interface Answer {
  id: number;
  value?: unknown;
  error?: string;
  progress?: unknown;
  part?: unknown;
}

/** One worker running its own instance of core, and the jobs it has yet to answer. */
class CoreWorker {
  readonly worker: Worker;
  readonly waiting = new Map<number, Waiting>();
  private nextId = 1;
  stopped = false;

  constructor(onFailure: () => void) {
    this.worker = new Worker(new URL('./coreWorker.ts', import.meta.url), { type: 'module' });
    const started = this.worker;
    void coreWasmModule().then((wasm) => started.postMessage({ id: 0, wasm }));
    started.onmessage = (event: MessageEvent<Answer>) => {
      const job = this.waiting.get(event.data.id);
      if (!job) return;
      if (event.data.progress !== undefined) return job.progress?.(event.data.progress);
      if (event.data.part !== undefined) return job.part?.(event.data.part);
      this.waiting.delete(event.data.id);
      if (event.data.error === undefined) job.resolve(event.data.value);
      else job.reject(new Error(event.data.error));
    };
    started.onerror = () => {
      onFailure();
      this.end(new Error('the workshop worker stopped'));
    };
  }

  send<T>(job: WorkerJob, hooks: Pick<Waiting, 'progress' | 'part'> = {}): { id: number; result: Promise<T> } {
    const id = this.nextId++;
    const result = new Promise<T>((resolve, reject) => {
      this.waiting.set(id, { resolve: (v) => resolve(v as T), reject, ...hooks });
      this.worker.postMessage({ id, job });
    });
    return { id, result };
  }

  post(message: object): void {
    this.worker.postMessage(message);
  }

  /** Stops the worker where it is, whatever it is doing, and answers its jobs with `error`. */
  end(error: Error): void {
    this.stopped = true;
    this.worker.terminate();
    for (const job of this.waiting.values()) job.reject(error);
    this.waiting.clear();
  }
}

let shared: CoreWorker | null = null;
let failed = false;

function sharedWorker(): CoreWorker | null {
  if (shared || failed || typeof Worker === 'undefined') return shared;
  try {
    shared = new CoreWorker(() => {
      failed = true;
      shared = null;
    });
  } catch {
    failed = true;
    shared = null;
  }
  return shared;
}

/**
 * Runs a job in the workshops' core worker so the window keeps drawing; where no worker can
 * run (the unit tests' environment), `here` does the same work on this thread.
 */
export function offThread<T>(job: WorkerJob, here: () => T | Promise<T>): Promise<T> {
  const w = sharedWorker();
  if (!w) return Promise.resolve().then(here);
  return w.send<T>(job).result;
}

/** What a long job in the worker hears from its window and tells it on its way. */
export interface JobHooks<P = never> {
  progress(note: string): void;
  /** Part of the answer before the whole, as the job hands it on (a preview's first seconds). */
  part(value: P): void;
  /** True once the job has been cancelled: it then answers what it answers when stopped. */
  stopped(): boolean;
  /** True once after each `more()`: the window wants the part made so far. */
  wantsMore(): boolean;
}

export interface CancellableJob<T> {
  result: Promise<T>;
  cancel(): void;
  /** Asks the job for the part it has made so far, for jobs that hand parts on. */
  more(): void;
}

/**
 * A long job in the worker that reports its progress, may hand on parts of its answer and can
 * be stopped: `cancel` asks the worker to stop it at its next step, and the job then answers
 * what it answers when stopped. Where no worker runs, `here` does the work on this thread with
 * the same hooks.
 */
export function offThreadCancellable<T, P = never>(
  job: WorkerJob,
  here: (hooks: JobHooks<P>) => Promise<T>,
  progress: (note: string) => void,
  part: (value: P) => void = () => {},
): CancellableJob<T> {
  const w = sharedWorker();
  if (!w) {
    let stop = false;
    let asked = false;
    const hooks: JobHooks<P> = {
      progress,
      part,
      stopped: () => stop,
      wantsMore: () => {
        const was = asked;
        asked = false;
        return was;
      },
    };
    return { result: Promise.resolve().then(() => here(hooks)), cancel: () => (stop = true), more: () => (asked = true) };
  }
  const sent = w.send<T>(job, { progress: (n) => progress(n as string), part: (v) => part(v as P) });
  return { result: sent.result, cancel: () => w.post({ id: 0, cancel: sent.id }), more: () => w.post({ id: 0, more: sent.id }) };
}

// Jobs that may run long inside one call into core (a .sid capture runs the tune's own player
// for up to fifteen seconds) run in a worker of their own: a cancel ends that worker where it
// is, and the next such job starts a new one from the compiled module the window keeps.
let spare: CoreWorker | null = null;

/**
 * Runs a job that a cancel must really stop, even in the middle of one call into core: the
 * answer, or null once cancelled. Where no worker runs, `here` does the work on this thread and
 * a cancel only drops its answer.
 */
export function offThreadStoppable<T>(job: WorkerJob, here: () => T | Promise<T>): { result: Promise<T | null>; cancel(): void } {
  if (!sharedWorker()) {
    let stop = false;
    return { result: Promise.resolve().then(here).then((v) => (stop ? null : v)), cancel: () => (stop = true) };
  }
  if (!spare || spare.stopped) spare = new CoreWorker(() => (spare = null));
  const w = spare;
  const sent = w.send<T>(job);
  let cancelled = false;
  const result = sent.result.then(
    (v) => (cancelled ? null : v),
    (error) => {
      if (cancelled) return null;
      throw error;
    },
  );
  return {
    result,
    cancel: () => {
      if (cancelled) return;
      cancelled = true;
      if (!w.waiting.has(sent.id)) return;
      if (spare === w) spare = null;
      w.end(new Error('cancelled'));
    },
  };
}
