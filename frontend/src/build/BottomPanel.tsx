import { useEffect, useRef, type KeyboardEvent, type ReactNode } from 'react';
import type { Diagnostic } from '../core/buildRules';
import { useStudio } from '../shell/context';
import type { BottomTab, OutputEntry } from '../shell/state';
import { useStore } from '../shell/store';
import './build.css';

const SYMBOL: Record<OutputEntry['kind'], string> = { success: '✓', error: '×', command: '>', info: '·' };

const two = (n: number) => String(n).padStart(2, '0');
export function timestamp(time: number): string {
  const d = new Date(time);
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

export function problemLocation(d: Diagnostic): string {
  return d.fileName ? `${d.fileName}:${d.lineNumber}:${d.startColumn}` : `${d.lineNumber}:${d.startColumn}`;
}

/**
 * A chatty compiler can print megabytes in one entry; laying that out would stall the window.
 * The log keeps the whole text; the panel shows its beginning and its end.
 */
const SHOWN_EACH_END = 40_000;
export function shownOutputText(text: string): string {
  if (text.length <= 2 * SHOWN_EACH_END) return text;
  const hidden = text.length - 2 * SHOWN_EACH_END;
  return `${text.slice(0, SHOWN_EACH_END)}\n… ${hidden.toLocaleString('en-US')} characters not shown …\n${text.slice(-SHOWN_EACH_END)}`;
}

function OutputPanel() {
  const { store } = useStudio();
  const output = useStore(store, (s) => s.output);
  const end = useRef<HTMLDivElement>(null);
  useEffect(() => {
    // Scrolling asks for the layout at once; in the task that committed the entry (a file that
    // appeared, say, with its tab and tree row) that is a second whole layout before the frame's
    // own. Just before the frame is drawn it is the frame's one layout.
    const frame = requestAnimationFrame(() => end.current?.scrollIntoView?.({ block: 'end' }));
    return () => cancelAnimationFrame(frame);
  }, [output]);
  return (
    <div className="output-log" role="log" aria-live="polite" aria-label="Output">
      {output.length === 0 && <p className="bottom-empty">Build messages will appear here.</p>}
      {output.map((e) => (
        <div key={e.id} className="output-entry" data-kind={e.kind}>
          <span className="output-time">{timestamp(e.time)}</span>
          <span className="output-symbol" aria-hidden="true">
            {SYMBOL[e.kind]}
          </span>
          <pre className="output-text">{shownOutputText(e.text)}</pre>
        </div>
      ))}
      <div ref={end} />
    </div>
  );
}

function ProblemsPanel() {
  const { store, build } = useStudio();
  const problems = useStore(store, (s) => s.problems);
  const list = useRef<HTMLUListElement>(null);
  if (!problems.length) return <p className="bottom-empty">No problems in the open sources.</p>;
  // Up and Down walk the rows; Enter and Space press one, as buttons do.
  const onKey = (e: KeyboardEvent<HTMLUListElement>) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp' && e.key !== 'Home' && e.key !== 'End') return;
    const rows = [...(list.current?.querySelectorAll<HTMLButtonElement>('button.problem-row') ?? [])];
    const at = rows.indexOf(document.activeElement as HTMLButtonElement);
    const next =
      e.key === 'Home' ? 0 : e.key === 'End' ? rows.length - 1 : Math.min(rows.length - 1, Math.max(0, at + (e.key === 'ArrowDown' ? 1 : -1)));
    rows[next]?.focus();
    e.preventDefault();
  };
  return (
    <ul ref={list} className="problem-list" aria-label="Problems" onKeyDown={onKey}>
      {problems.map((p, i) => {
        const location = problemLocation(p);
        return (
          <li key={`${p.filePath ?? p.fileName ?? ''}:${p.lineNumber}:${p.startColumn}:${i}`}>
            <button
              type="button"
              className="problem-row"
              data-severity={p.severity}
              title={`${location} — ${p.message}`}
              onClick={() => void build.builder.openProblem(p)}
            >
              <span className="problem-icon" aria-hidden="true">
                {p.severity === 'error' ? '×' : '!'}
              </span>
              <span className="problem-location">{location}</span>
              <span className="problem-message">{p.message}</span>
            </button>
          </li>
        );
      })}
    </ul>
  );
}

const TABS: BottomTab[] = ['problems', 'search', 'output'];
/** "1 search result", "3 search results" */
export function searchBadgeName(total: number): string {
  return `${total} search ${total === 1 ? 'result' : 'results'}`;
}

const TAB_LABEL: Record<BottomTab, string> = { problems: 'Problems', search: 'Search', output: 'Output' };

/** The panel under the editor: Problems, Search and Output, collapsible. */
export function BottomPanel({ search }: { search: { content: ReactNode; badge: number | null } }) {
  const { store } = useStudio();
  const tab = useStore(store, (s) => s.bottomTab);
  const expanded = useStore(store, (s) => s.bottomExpanded);
  const problemCount = useStore(store, (s) => s.problems.length);
  const outputError = useStore(store, (s) => s.output.some((e) => e.kind === 'error'));
  const tabRefs = useRef<Partial<Record<BottomTab, HTMLButtonElement | null>>>({});

  const choose = (t: BottomTab) => store.set({ bottomTab: t, bottomExpanded: true });
  const onTabKey = (e: KeyboardEvent<HTMLDivElement>) => {
    const at = TABS.indexOf(tab);
    const next =
      e.key === 'ArrowRight' ? TABS[(at + 1) % TABS.length]
      : e.key === 'ArrowLeft' ? TABS[(at + TABS.length - 1) % TABS.length]
      : e.key === 'Home' ? TABS[0]
      : e.key === 'End' ? TABS[TABS.length - 1]
      : null;
    if (!next) return;
    e.preventDefault();
    choose(next);
    tabRefs.current[next]?.focus();
  };

  const badgeName = (t: BottomTab): string | null => {
    if (t === 'problems' && problemCount > 0) return `${problemCount} ${problemCount === 1 ? 'problem' : 'problems'}`;
    if (t === 'search' && search.badge !== null) return searchBadgeName(search.badge);
    if (t === 'output' && outputError) return 'with errors';
    return null;
  };
  const badge = (t: BottomTab) => {
    if (t === 'problems' && problemCount > 0) {
      return (
        <span className="tab-badge tab-badge-problems" aria-label={`${problemCount} ${problemCount === 1 ? 'problem' : 'problems'}`}>
          <span aria-hidden="true">× {problemCount}</span>
        </span>
      );
    }
    if (t === 'search' && search.badge !== null) {
      return (
        <span className="tab-badge" aria-label={searchBadgeName(search.badge)}>
          <span aria-hidden="true">{search.badge}</span>
        </span>
      );
    }
    if (t === 'output' && outputError) {
      return (
        <span className="tab-badge tab-badge-error" aria-label="with errors">
          <span aria-hidden="true">!</span>
        </span>
      );
    }
    return null;
  };

  return (
    <section className="bottom-tabbed" data-expanded={expanded} aria-label="Problems, search and output">
      <div className="bottom-bar">
        <div className="bottom-tabs" role="tablist" aria-label="Problems, search and output tabs" onKeyDown={onTabKey}>
          {TABS.map((t) => (
            <button
              key={t}
              ref={(el) => {
                tabRefs.current[t] = el;
              }}
              type="button"
              role="tab"
              id={`bottom-tab-${t}`}
              aria-selected={tab === t}
              aria-controls={expanded ? 'bottom-panel-content' : undefined}
              tabIndex={tab === t ? 0 : -1}
              className="bottom-tab"
              // Named outright: the badge's name would otherwise run into the label without a space.
              aria-label={badgeName(t) ? `${TAB_LABEL[t]} ${badgeName(t)}` : TAB_LABEL[t]}
              onClick={() => choose(t)}
            >
              {TAB_LABEL[t]}
              {badge(t)}
            </button>
          ))}
        </div>
        <span className="bottom-spacer" />
        {tab === 'output' && (
          <button type="button" className="bottom-icon" title="Clear output" aria-label="Clear output" onClick={() => store.set({ output: [] })}>
            ⌫
          </button>
        )}
        <button
          type="button"
          className="bottom-icon"
          title={expanded ? 'Collapse panel' : 'Expand panel'}
          aria-label={expanded ? 'Collapse panel' : 'Expand panel'}
          aria-expanded={expanded}
          onClick={() => store.set({ bottomExpanded: !expanded })}
        >
          {expanded ? '⌄' : '⌃'}
        </button>
      </div>
      {expanded && (
        <div className="bottom-content" id="bottom-panel-content" role="tabpanel" aria-labelledby={`bottom-tab-${tab}`}>
          {tab === 'output' ? <OutputPanel /> : tab === 'problems' ? <ProblemsPanel /> : search.content}
        </div>
      )}
    </section>
  );
}
