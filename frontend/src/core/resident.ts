/** A source as the language calls take it. */
export interface ResidentSource {
  id: string;
  name: string;
  content: string;
  modelPath?: string;
  path?: string;
  relativePath?: string;
}

/** UTF-16 units [start, end) of a text replaced by `text`. */
export interface TextEdit {
  start: number;
  end: number;
  text: string;
}

const isHigh = (c: number) => c >= 0xd800 && c <= 0xdbff;
const isLow = (c: number) => c >= 0xdc00 && c <= 0xdfff;
const CHUNK = 512;

/**
 * The change from `before` to `after` as one edit. Its ends never split a surrogate pair, so
 * the inserted text is whole characters and core can find the ends between UTF-8 characters.
 */
export function textEdit(before: string, after: string): TextEdit {
  const max = Math.min(before.length, after.length);
  // Comparing slices runs in native code; a character loop only finishes the last chunk.
  let start = 0;
  while (start + CHUNK <= max && before.slice(start, start + CHUNK) === after.slice(start, start + CHUNK)) start += CHUNK;
  while (start < max && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  if (start > 0 && isHigh(before.charCodeAt(start - 1))) start--;
  let tail = 0;
  const room = max - start;
  while (tail + CHUNK <= room && before.slice(before.length - tail - CHUNK, before.length - tail) === after.slice(after.length - tail - CHUNK, after.length - tail)) tail += CHUNK;
  while (tail < room && before.charCodeAt(before.length - tail - 1) === after.charCodeAt(after.length - tail - 1)) tail++;
  if (tail > 0 && isLow(before.charCodeAt(before.length - tail))) tail--;
  return { start, end: before.length - tail, text: after.slice(start, after.length - tail) };
}

const sameFields = (a: ResidentSource, b: ResidentSource) =>
  a.id === b.id && a.name === b.name && a.modelPath === b.modelPath && a.path === b.path && a.relativePath === b.relativePath;

/** Texts not named by this many requests are let go; sending one again only costs its size. */
const KEEP_REQUESTS = 256;

/**
 * What one core instance's language session holds, so a request sends each text once: later
 * requests name it by id, and a changed text travels as the edit that changed it. The
 * arguments are rewritten in the order core reads them, so both sides agree on every text.
 */
export class ResidentTexts {
  private readonly held = new Map<string, { source: ResidentSource; used: number }>();
  private requests = 0;

  /** `args` with every source core holds replaced by its id or an edit; records what core will hold. */
  prepare(args: object): object {
    this.requests++;
    const a = args as Record<string, unknown>;
    const out: Record<string, unknown> = { ...a };
    const one = (s: unknown) => (isSource(s) ? this.reference(s) : s);
    for (const key of ['current', 'source']) if (key in a) out[key] = one(a[key]);
    for (const key of ['open', 'project', 'api', 'sources']) if (Array.isArray(a[key])) out[key] = (a[key] as unknown[]).map(one);
    return out;
  }

  private reference(source: ResidentSource): object {
    const entry = this.held.get(source.id);
    this.held.set(source.id, { source, used: this.requests });
    if (!entry || !sameFields(entry.source, source)) return source;
    if (entry.source.content === source.content) return { id: source.id };
    return { id: source.id, edit: textEdit(entry.source.content, source.content) };
  }

  /** The ids no recent request named, no longer counted as held; core should forget them. */
  unused(): string[] {
    const gone: string[] = [];
    for (const [id, entry] of this.held) {
      if (this.requests - entry.used >= KEEP_REQUESTS) gone.push(id);
    }
    for (const id of gone) this.held.delete(id);
    return gone;
  }

  /** After a failed call nothing is known about what core kept: the next requests send every text whole. */
  reset(): void {
    this.held.clear();
  }
}

function isSource(value: unknown): value is ResidentSource {
  return !!value && typeof value === 'object' && typeof (value as ResidentSource).id === 'string' && typeof (value as ResidentSource).content === 'string';
}
