import { coreWasmModule } from '../core';
import { LanguageClient } from './client';

let worker: LanguageClient | null = null;

/** The one language worker of the window, started on first use; the live check of a big text shares it. */
export function languageClient(): LanguageClient {
  if (!worker) {
    const thread = new Worker(new URL('./language.worker.ts', import.meta.url), { type: 'module' });
    void coreWasmModule().then((wasm) => thread.postMessage({ wasm }));
    worker = new LanguageClient(thread);
  }
  return worker;
}
