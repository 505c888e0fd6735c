import { coreWasmModule } from '../../core';
import type { WorkerJob } from './coreWorker';

let worker: Worker | null = null;
let failed = false;
let nextId = 1;
const waiting = new Map<number, { resolve(value: unknown): void; reject(error: Error): void; progress?(note: string): void }>();

function coreWorker(): Worker | null {
  if (worker || failed || typeof Worker === 'undefined') return worker;
  try {
    worker = new Worker(new URL('./coreWorker.ts', import.meta.url), { type: 'module' });
    const started = worker;
    void coreWasmModule().then((wasm) => started.postMessage({ id: 0, wasm }));
    worker.onmessage = (event: MessageEvent<{ id: number; value?: unknown; error?: string; progress?: string }>) => {
      const job = waiting.get(event.data.id);
      if (!job) return;
      if (event.data.progress !== undefined) {
        job.progress?.(event.data.progress);
        return;
      }
      waiting.delete(event.data.id);
      if (event.data.error === undefined) job.resolve(event.data.value);
      else job.reject(new Error(event.data.error));
    };
    worker.onerror = () => {
      failed = true;
      worker = null;
      for (const job of waiting.values()) job.reject(new Error('the workshop worker stopped'));
      waiting.clear();
    };
  } catch {
    failed = true;
    worker = null;
  }
  return worker;
}

/**
 * Runs a job in the workshops' core worker so the window keeps drawing; where no worker can
 * run (the unit tests' environment), `here` does the same work on this thread.
 */
export function offThread<T>(job: WorkerJob, here: () => T | Promise<T>): Promise<T> {
  const w = coreWorker();
  if (!w) return Promise.resolve().then(here);
  const id = nextId++;
  return new Promise<T>((resolve, reject) => {
    waiting.set(id, { resolve: (v) => resolve(v as T), reject });
    w.postMessage({ id, job });
  });
}

/**
 * A long job in the worker that reports its progress and can be stopped: `cancel` asks the
 * worker to stop it at its next step, and the job then answers what it answers when stopped.
 * Where no worker runs, `here` does the work on this thread with the same two hooks.
 */
export function offThreadCancellable<T>(
  job: WorkerJob,
  here: (progress: (note: string) => void, stopped: () => boolean) => Promise<T>,
  progress: (note: string) => void,
): { result: Promise<T>; cancel(): void } {
  const w = coreWorker();
  if (!w) {
    let stop = false;
    return { result: Promise.resolve().then(() => here(progress, () => stop)), cancel: () => (stop = true) };
  }
  const id = nextId++;
  const result = new Promise<T>((resolve, reject) => {
    waiting.set(id, { resolve: (v) => resolve(v as T), reject, progress });
    w.postMessage({ id, job });
  });
  return { result, cancel: () => w.postMessage({ id: 0, cancel: id }) };
}
