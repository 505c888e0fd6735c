import { useEffect, useRef, useState, type ReactNode } from 'react';
import { reason } from '../../editor/context';
import { Modal } from '../../shell/Modal';
import type { AssetKind, AssetRules } from './assets';
import type { IncludeExport, WorkshopOperations } from './operations';
import { FormEnd } from './FormEnd';

/** The sentences of one workshop's export dialog; what they say is the workshop's. */
export interface ExportWording {
  eyebrow: string;
  /** "Export sprite include". */
  title: string;
  intro: string;
  /** The note under the include name field. */
  nameNote: string;
  /** "Choose existing sprite include". */
  existingLabel: string;
  /** The selector's first entry: while loading, with none, with some. */
  existingLoading: string;
  existingNone: string;
  existingChoose: string;
  /** The "Safe export targets" line: while loading, with n, with none. */
  safeLoading: string;
  safeSome(count: number): string;
  safeNone: string;
  /** "Could not load C64 sprite export options: <error>". */
  loadFailure(error: string): string;
  /** "Export .mbi". */
  submit: string;
}

/**
 * The common include-name check for `checkName`: the traversal rule (or the separator rule),
 * `.mbi` appended, and the workshop's own ending where it has one; each refusal throws the
 * workshop's sentence.
 */
export function includeNameCheck(
  rules: Pick<AssetRules, 'includeName'>,
  refusal: string,
  options: { rule?: 'traversal' | 'separator'; ending?: { suffix: string; refusal: string } } = {},
): (name: string) => string {
  return (name) => {
    const path = rules.includeName(name, options.rule ?? 'traversal');
    if (!path) throw new Error(refusal);
    if (options.ending && !path.toLowerCase().endsWith(options.ending.suffix.toLowerCase())) throw new Error(options.ending.refusal);
    return path;
  };
}

/**
 * The frame of every export dialog: the include name (defaulting to `defaultName`), the
 * project's existing includes of the kind to choose from, the "Safe export targets" line, the
 * workshop's own fields (`children`), and the export itself. The name goes through the
 * workshop's `checkName` (the traversal rule and its own ending; it throws the sentence to
 * show), then `build` makes the text (throwing a sentence, such as an empty selection, keeps
 * the dialog open with it). The text is written through the overwrite guard, whose refusals
 * and write failures go to the Output log; without a back end it is downloaded under the
 * name's last segment.
 */
export function ExportDialogFrame({
  ops,
  wording,
  kind,
  include,
  defaultName,
  listExisting,
  loadSources,
  onLoadFailed,
  checkName,
  build,
  onClose,
  onExported,
  onNameChange,
  className,
  children,
}: {
  ops: WorkshopOperations;
  wording: ExportWording;
  kind: AssetKind;
  include: IncludeExport;
  defaultName: string;
  /** The existing includes to offer; the project's includes of `kind` unless given. */
  listExisting?: () => Promise<string[]>;
  /** The workshop's own lists (its sources), loaded with the includes. */
  loadSources?: () => Promise<void>;
  /** After a loading failure: the workshop fills in what it can without the project's lists. */
  onLoadFailed?(): void;
  /** The include's path under src/ (with ".mbi"); throws the sentence that refuses the name. */
  checkName(name: string): string;
  /** The include text; throws the sentence that refuses the export. */
  build(): Promise<string>;
  onClose(): void;
  onExported(fileName: string): void;
  /** The typed name and the existing includes (null while loading), whenever either changes. */
  onNameChange?(name: string, existing: string[] | null): void;
  className?: string;
  children?: ReactNode;
}) {
  const [name, setName] = useState(defaultName);
  const [existing, setExisting] = useState<string[] | null>(null);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    Promise.all([loadSources?.(), (listExisting ?? (() => ops.listIncludes(kind)))()])
      .then(([, includes]) => {
        if (live) setExisting(includes);
      })
      .catch((e) => {
        if (!live) return;
        setError(wording.loadFailure(reason(e)));
        onLoadFailed?.();
        setExisting([]);
      });
    return () => {
      live = false;
    };
    // The lists are filled once each time the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const nameChange = useRef(onNameChange);
  nameChange.current = onNameChange;
  useEffect(() => nameChange.current?.(name, existing), [name, existing]);

  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    let path: string;
    try {
      path = checkName(name);
    } catch (err) {
      return setError(reason(err));
    }
    setBusy(true);
    let text: string;
    try {
      text = await build();
    } catch (err) {
      setBusy(false);
      return setError(reason(err));
    }
    setError('');
    const last = path.split('/').pop() ?? path;
    // Only the browser preview downloads: the desktop shell saves no downloads, and without an
    // open project the include writer writes nothing, as it does for any exporter.
    if (!ops.desktop) {
      setBusy(false);
      ops.download(last, text, 'text/plain');
      onExported(last);
      onClose();
      return;
    }
    const written = await ops.writeInclude(include, path, text);
    setBusy(false);
    if (written) onExported(ops.fileName(written));
    onClose();
  };

  const pickExisting = existing === null ? wording.existingLoading : existing.length ? wording.existingChoose : wording.existingNone;
  const safeLine = existing === null ? wording.safeLoading : existing.length ? wording.safeSome(existing.length) : wording.safeNone;

  return (
    <Modal eyebrow={wording.eyebrow} title={wording.title} closeLabel="Cancel" onCancel={onClose} className={className}>
      <p className="modal-text">{wording.intro}</p>
      <form className="workshop-form" onSubmit={(e) => void submit(e)}>
        <label>
          Include file name
          <input type="text" value={name} onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
        <p className="workshop-note">{wording.nameNote}</p>
        <label>
          {wording.existingLabel}
          <select value="" onChange={(e) => e.target.value && setName(e.target.value)} disabled={!existing?.length}>
            <option value="">{pickExisting}</option>
            {(existing ?? []).map((n) => (
              <option key={n} value={n}>
                {n}
              </option>
            ))}
          </select>
        </label>
        <p className="workshop-note">
          <strong>Safe export targets</strong> · {safeLine}
        </p>
        {children}
        <FormEnd error={error} onClose={onClose} submit={wording.submit} busy={busy} />
      </form>
    </Modal>
  );
}
