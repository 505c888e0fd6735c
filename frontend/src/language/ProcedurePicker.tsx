import { useEffect, useState } from 'react';
import { useStudio } from '../shell/context';
import { useStore } from '../shell/store';
import { STALE } from './client';
import { languageClient } from './service';
import { isMarrowBasic } from './sources';
import './language.css';

const LABEL = 'Go to procedure';
const PLACEHOLDER = 'Go to procedure…';
const SETTLE_MS = 150;

/** The header row's list of the active document's procedures; choosing one goes to its line. */
export function ProcedurePicker() {
  const { store, documents, rules } = useStudio();
  const active = useStore(store, (s) => s.documents.find((d) => d.id === s.activeDocumentId) ?? null);
  const [procedures, setProcedures] = useState<{ name: string; lineNumber: number }[]>([]);
  const source = active && isMarrowBasic(rules, active) ? active : null;

  useEffect(() => {
    if (!source) {
      setProcedures([]);
      return;
    }
    let live = true;
    // Typing changes the text on every key: ask once it pauses.
    const timer = setTimeout(() => {
      languageClient()
        .procedurePicker({ id: source.id, name: source.name, content: source.content })
        .then((answer) => {
          if (live && answer !== STALE) setProcedures(answer.procedures);
        })
        .catch(() => live && setProcedures([]));
    }, SETTLE_MS);
    return () => {
      live = false;
      clearTimeout(timer);
    };
  }, [source?.id, source?.name, source?.content]);

  return (
    <select
      className="procedure-picker"
      aria-label={LABEL}
      value=""
      disabled={!source}
      onChange={(e) => {
        const line = Number(e.target.value);
        if (source && line > 0) {
          documents.activate(source.id);
          documents.requestReveal(source.id, line);
        }
      }}
    >
      <option value="" disabled>
        {PLACEHOLDER}
      </option>
      {procedures.map((p, i) => (
        <option key={`${i}:${p.lineNumber}`} value={p.lineNumber}>
          {p.name}
        </option>
      ))}
    </select>
  );
}
