/** One asset an export dialog offers, ticked at first; `field` names the asset read from its file. */
export type AssetChoice<K extends string, A> = { key: string; fileName: string; ticked: boolean } & { [P in K]: A };

/**
 * The assets of an export, in the project's order: the one being edited comes from memory
 * (first, when the project does not list it yet); files that cannot be read are skipped.
 */
export function assetChoices<K extends string, A>(
  field: K,
  read: (text: string) => A,
  assets: { path: string; fileName: string; text: string }[],
  current: { path: string | null; asset: A },
): AssetChoice<K, A>[] {
  const choice = (key: string, fileName: string, asset: A) => ({ key, fileName, [field]: asset, ticked: true }) as AssetChoice<K, A>;
  const choices: AssetChoice<K, A>[] = [];
  for (const a of assets) {
    if (a.path === current.path) {
      choices.push(choice(a.path, a.fileName, current.asset));
      continue;
    }
    try {
      choices.push(choice(a.path, a.fileName, read(a.text)));
    } catch {
      // An asset that cannot be read is left out of the list.
    }
  }
  if (!current.path || !assets.some((a) => a.path === current.path)) {
    const fileName = current.path ? (current.path.split(/[\\/]/).pop() ?? 'sprite') : 'sprite';
    choices.unshift(choice(current.path ?? '(current)', fileName, current.asset));
  }
  return choices;
}
