import { remembered, type Rules } from '../core/rules';
import { monaco } from './monaco';

const byRules = new WeakMap<Rules, (id: string, name: string) => string>();

/**
 * A document's model URI as Monaco writes it, worked out once per document: markers and the
 * language providers name every open document on each update, and parsing hundreds of URIs
 * each time costs frames.
 */
export function modelUriText(rules: Rules, id: string, name: string): string {
  let known = byRules.get(rules);
  if (!known) {
    known = remembered((i: string, n: string) => monaco.Uri.parse(rules.modelUri(i, n)).toString());
    byRules.set(rules, known);
  }
  return known(id, name);
}
