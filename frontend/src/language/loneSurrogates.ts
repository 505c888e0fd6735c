const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/g;

/**
 * The analysis sees half a surrogate pair as U+FFFD, one UTF-16 unit for one, so a rewrite of
 * the text brings U+FFFD back where the user's text had the half pair. Casing keeps every unit's
 * place, which lets the original units be put back by position. Answers null when the rewrite
 * has another length: then no position can be trusted, and the text is better left as it is.
 */
export function withLoneSurrogatesOf(original: string, rewritten: string): string | null {
  if (rewritten.length !== original.length) return null;
  let out = '';
  let from = 0;
  for (const m of original.matchAll(LONE_SURROGATE)) {
    out += rewritten.slice(from, m.index) + m[0];
    from = m.index + 1;
  }
  return from === 0 ? rewritten : out + rewritten.slice(from);
}
