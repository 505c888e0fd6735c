import { LanguageClient } from './client';

let worker: LanguageClient | null = null;

/** The one language worker of the window, started on first use; the live check of a big text shares it. */
export function languageClient(): LanguageClient {
  worker ??= new LanguageClient(new Worker(new URL('./language.worker.ts', import.meta.url), { type: 'module' }));
  return worker;
}
