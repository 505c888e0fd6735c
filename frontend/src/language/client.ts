import type { ResidentSource } from '../core/resident';
import type { WorkerAnswer, WorkerRequest } from './protocol';

/** An analysed text: an open document, a project file read from disk or a compiler API file. */
export type Source = ResidentSource;

export interface LanguageRequest {
  current: Source;
  open?: Source[];
  project?: Source[];
  api?: Source[];
  includeValues?: { target: string };
  lineNumber: number;
  column: number;
}

export interface Range {
  startLineNumber: number;
  startColumn: number;
  endLineNumber: number;
  endColumn: number;
}

export interface Place {
  documentId: string;
  documentName: string;
  documentPath?: string;
  relativePath?: string;
  modelPath: string;
  lineNumber: number;
  startColumn: number;
  endColumn: number;
}

export interface Procedure extends Place {
  id: string;
  name: string;
  kind: 'PROC' | 'FUNCTION';
  signature: string;
  parameters: string[];
  returnType?: string;
  exported: boolean;
}

export interface SymbolEntry extends Place {
  id: string;
  name: string;
  kind: 'CONST' | 'DIM' | 'VAR' | 'LABEL';
  type?: string;
  exported: boolean;
}

export interface Usage extends Place {
  containerName?: string;
}

export type CompletionKind = 'file' | 'value' | 'snippet' | 'function' | 'constant' | 'reference' | 'variable' | 'property' | 'keyword';

export interface Completion {
  label: string;
  kind: CompletionKind;
  detail?: string;
  documentation?: string;
  insertText: string;
  insertTextIsSnippet: boolean;
  sortText: string;
  range: Range;
}

export interface SignatureAnswer {
  signatures: { label: string; documentation: string; parameters: { label: string }[] }[];
  activeSignature: number;
  activeParameter: number;
}

export interface GoToResult extends Usage {
  label: string;
  detail: string;
  tooltip: string;
}

export interface GoToAnswer {
  mode: 'usages' | 'definitions';
  title: string;
  accessibleName: string;
  results: GoToResult[];
}

export interface ChooserPlacement {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface FormatEdit {
  label: string;
  range: Range;
  text: string;
}

export interface PickerAnswer {
  label: string;
  placeholder: string;
  procedures: { name: string; lineNumber: number }[];
}

/** What the worker is reached through; a real Worker, or a port in tests. */
export interface WorkerPort {
  postMessage(request: WorkerRequest): void;
  onmessage: ((event: MessageEvent<WorkerAnswer>) => void) | null;
}

/** The answer to a request that a newer one of the same kind overtook. */
export const STALE = Symbol('stale');
export type Answer<T> = T | typeof STALE;

/**
 * Typed calls into the language worker. Each kind of question keeps only its newest request:
 * an answer to an older one resolves as STALE, and the worker skips it when it can.
 */
export class LanguageClient {
  private nextId = 1;
  private readonly pending = new Map<number, { resolve(v: unknown): void; reject(e: Error): void; kind: string }>();
  private readonly newest = new Map<string, number>();

  constructor(private readonly port: WorkerPort) {
    port.onmessage = (event) => this.settle(event.data);
  }

  private settle(answer: WorkerAnswer): void {
    const entry = this.pending.get(answer.id);
    if (!entry) return;
    this.pending.delete(answer.id);
    if (answer.status === 'stale' || this.newest.get(entry.kind) !== answer.id) entry.resolve(STALE);
    else if (answer.status === 'ok') entry.resolve(answer.value);
    else entry.reject(new Error(answer.error));
  }

  call<T>(kind: string, name: string, args: object): Promise<Answer<T>> {
    const id = this.nextId++;
    this.newest.set(kind, id);
    return new Promise<Answer<T>>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject, kind });
      this.port.postMessage({ id, kind, name, args });
    });
  }

  analyse(source: Source) {
    return this.call<{ procedures: Procedure[]; symbols: SymbolEntry[]; includes: ({ text: string } & Range)[] }>('analyse', 'languageAnalyse', { source });
  }
  complete(request: LanguageRequest) {
    return this.call<Completion[]>('complete', 'languageComplete', request);
  }
  signature(request: LanguageRequest) {
    return this.call<SignatureAnswer | null>('signature', 'languageSignature', request);
  }
  definition(request: LanguageRequest) {
    return this.call<(Procedure | SymbolEntry)[]>('definition', 'languageDefinition', request);
  }
  usages(request: LanguageRequest) {
    return this.call<Usage[]>('usages', 'languageUsages', request);
  }
  goTo(request: LanguageRequest) {
    return this.call<GoToAnswer>('goTo', 'languageGoTo', request);
  }
  chooserPlacement(args: { x?: number; y?: number; count: number; windowWidth: number; windowHeight: number }) {
    return this.call<ChooserPlacement>('placement', 'languageChooserPlacement', args);
  }
  format(text: string, casing: 'upper' | 'proper') {
    return this.call<FormatEdit | null>('format', 'languageFormat', { text, casing });
  }
  procedurePicker(source: Source) {
    return this.call<PickerAnswer>('picker', 'languageProcedurePicker', { source });
  }
}
