import { useRef, useState } from 'react';
import { ExportDialogFrame, type ExportWording } from '../common/ExportDialogFrame';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { offThread } from '../common/worker';
import type { CharsetProject, CharsetRules, CharsetSide, GlyphRange } from './rules';

/** How a charset or tile include is written through the common include writer. */
export function charsetIncludeExport(ops: WorkshopOperations, side: CharsetSide): IncludeExport {
  return {
    kind: 'charset',
    target: side,
    normalise: (name) => ops.rules.includeName(name, 'traversal'),
    refusal: 'Charset include names must stay inside src/.',
    what: 'charset include',
    failureWhat: 'charset include',
  };
}

export function charsetExportWording(side: CharsetSide, symbol: string): ExportWording {
  const atari = side === 'atari8';
  const what = atari ? 'tile' : 'charset';
  return {
    eyebrow: atari ? 'Tile Editor' : 'Charset Editor',
    title: atari ? 'Export tile include' : 'Export charset include',
    intro: 'Write this charset to a .mbi include in the project’s src folder.',
    nameNote: atari
      ? `Produces ${symbol}, ${symbol}_COUNT and ${symbol}_DEFINE_TILES. The .mbi extension is added automatically.`
      : `Produces ${symbol} and ${symbol}_INSTALL_CHARSET. The .mbi extension is added automatically.`,
    existingLabel: atari ? 'Choose existing tile include' : 'Choose existing charset include',
    existingLoading: 'Loading existing includes…',
    existingNone: atari ? 'No existing tile includes' : 'No existing charset includes',
    existingChoose: 'Select an existing .mbi file…',
    safeLoading: 'Loading existing includes…',
    safeSome: (n) => `${n} generated ${what} include(s) can be replaced. Anything hand-written is refused.`,
    safeNone: `No generated ${what} includes in src/ yet. A new one will be created.`,
    loadFailure: (error) => `Could not list the existing charset includes: ${error}`,
    submit: 'Export .mbi',
  };
}

/** The traversal rule of the dialog itself: the path under src/ with ".mbi", or the refusal thrown. */
export function checkCharsetName(ops: WorkshopOperations, name: string): string {
  const path = ops.rules.includeName(name, 'traversal');
  if (!path) throw new Error('Enter a valid include name without folder traversal.');
  return path;
}

export function CharsetExportDialog({
  ops,
  rules,
  project,
  fileName,
  onClose,
  onExported,
}: {
  ops: WorkshopOperations;
  rules: CharsetRules;
  project: CharsetProject;
  /** The loaded file's name, or null for an unsaved project. */
  fileName: string | null;
  onClose(): void;
  onExported(fileName: string): void;
}) {
  const side = project.target;
  const defaults = rules.exportDefaults(side, fileName);
  const [first, setFirst] = useState(String(defaults.range.first));
  const [last, setLast] = useState(String(defaults.range.last));
  const [adopted, setAdopted] = useState<string | null>(null);
  const [name, setName] = useState(defaults.includeName);
  // The include last read for its range: a new name reads again, retyping the same one does not.
  const readFor = useRef<string | null>(null);

  const onNameChange = (typed: string, existing: string[] | null) => {
    setName(typed);
    const match = existing?.find((n) => rules.sameInclude(n, typed)) ?? null;
    if (match === readFor.current) return;
    readFor.current = match;
    if (!match) return setAdopted(null);
    const path = ops.resolve(`src/${match}`);
    if (!path) return;
    ops.readText(path).then(
      (text) => {
        if (readFor.current !== match) return;
        const range = rules.includeRange(text);
        if (!range) return setAdopted(null);
        setFirst(String(range.first));
        setLast(String(range.last));
        setAdopted(match);
      },
      () => undefined,
    );
  };

  const range = (): GlyphRange => {
    const f = Number.parseInt(first, 10);
    const l = Number.parseInt(last, 10);
    return rules.clampRange(Number.isFinite(f) ? f : 0, Number.isFinite(l) ? l : 0);
  };

  const build = async () => {
    const r = range();
    setFirst(String(r.first));
    setLast(String(r.last));
    const path = checkCharsetName(ops, name);
    // 256 glyphs cross into core as JSON: the worker makes the text so the window keeps drawing.
    const args = { project, includeName: path, fileName, first: r.first, last: r.last };
    return offThread({ kind: 'call', name: 'charsetInclude', args }, () => rules.include(project, path, fileName, r));
  };

  let symbol = '';
  try {
    symbol = rules.symbol(side, ops.rules.includeName(name, 'traversal') ?? name);
  } catch {
    symbol = side === 'atari8' ? 'ATARI_TILES_TILES' : 'C64_CHARSET_CHARSET';
  }

  return (
    <ExportDialogFrame
      ops={ops}
      wording={charsetExportWording(side, symbol)}
      kind="charset"
      include={charsetIncludeExport(ops, side)}
      defaultName={defaults.includeName}
      checkName={(n) => checkCharsetName(ops, n)}
      build={build}
      onClose={onClose}
      onExported={onExported}
      onNameChange={onNameChange}
      className="charset-export"
    >
      {adopted && (
        <p className="workshop-note" role="note">
          Range taken from {adopted}, the include this export replaces. Change the numbers to install the glyphs somewhere else.
        </p>
      )}
      <div className="charset-range">
        <label>
          First glyph
          <input type="number" min={0} max={255} value={first} onChange={(e) => setFirst(e.target.value)} onBlur={() => setFirst(String(range().first))} />
        </label>
        <label>
          Last glyph
          <input type="number" min={0} max={255} value={last} onChange={(e) => setLast(e.target.value)} onBlur={() => setLast(String(range().last))} />
        </label>
      </div>
      <p className="workshop-note">
        {side === 'atari8'
          ? 'Only the chosen range is written, in glyph order. The tile IDs passed to the generated _DEFINE_TILES start at the first ID and run upward from there.'
          : 'Only the chosen range is written. A game that keeps the ROM letters and digits should leave them out; a demo that installs a whole font wants 0..255.'}
      </p>
    </ExportDialogFrame>
  );
}
