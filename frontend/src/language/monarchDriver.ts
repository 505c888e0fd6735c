import type { monaco } from '../editor/monaco';

type Action = string | string[] | { cases: Record<string, string> };
type Rule = [RegExp, Action, string?];

/** One coloured run of a line: its text and its token type. */
export type Run = [text: string, type: string];

/** The editor refuses an `@push` once its state stack holds this many states. */
export const MAX_PUSH_DEPTH = 100;

/**
 * Runs a colouring definition the way the editor's state machine does (ordered rules tried on
 * the rest of the line, `^` rules only at its start, a stack of states kept across lines), for
 * tests that cannot load the editor itself. A line whose rules fail, as an `@push` beyond the
 * editor's limit does, comes out uncoloured and leaves the state as it was before the line,
 * which is how the editor recovers.
 */
export function tokenizeLines(def: monaco.languages.IMonarchLanguage, lines: string[]): Run[][] {
  const lists = def as unknown as Record<string, unknown>;
  const flags = def.ignoreCase ? 'i' : '';
  const postfix = def.tokenPostfix ?? '';
  const typed = (token: string) => (token === '' ? '' : `${token}${postfix}`);
  const inList = (name: string, word: string) => {
    const list = lists[name];
    if (!Array.isArray(list)) throw new Error(`no word list ${name}`);
    return list.some((w: string) => (def.ignoreCase ? w.toLowerCase() === word.toLowerCase() : w === word));
  };
  let stack = ['root'];
  return lines.map((line) => {
    const before = [...stack];
    try {
      return tokenizeLine(line);
    } catch {
      stack = before;
      return line === '' ? [] : [[line, typed(def.defaultToken ?? '')] as Run];
    }
  });

  function tokenizeLine(line: string): Run[] {
    const runs: Run[] = [];
    const emit = (text: string, type: string) => {
      if (text === '') return;
      const last = runs[runs.length - 1];
      if (last && last[1] === type) last[0] += text;
      else runs.push([text, type]);
    };
    let pos = 0;
    while (pos < line.length) {
      const rules = def.tokenizer[stack[stack.length - 1]] as unknown as Rule[];
      let matched = false;
      for (const [regex, action, next] of rules) {
        const source = regex.source;
        if (source.startsWith('^') && pos !== 0) continue;
        const m = new RegExp(`^(?:${source.startsWith('^') ? source.slice(1) : source})`, flags).exec(line.slice(pos));
        if (!m || m[0] === '') continue;
        if (typeof action === 'string') emit(m[0], typed(action));
        else if (Array.isArray(action)) action.forEach((token, i) => emit(m[i + 1] ?? '', typed(token)));
        else {
          const key = Object.keys(action.cases).find((k) => k !== '@default' && inList(k.slice(1), m[0]));
          emit(m[0], typed(action.cases[key ?? '@default']));
        }
        if (next === '@pop') stack.pop();
        else if (next === '@push') {
          if (stack.length >= MAX_PUSH_DEPTH) throw new Error('maximum tokenizer stack size reached');
          stack.push(stack[stack.length - 1]);
        }
        else if (next) stack.push(next.slice(1));
        pos += m[0].length;
        matched = true;
        break;
      }
      if (!matched) {
        emit(line[pos], typed(def.defaultToken ?? ''));
        pos++;
      }
    }
    return runs;
  }
}
