import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useStudio } from '../context';
import { runProjectSearch } from './search';

// The popover keeps what was typed between openings for as long as the window lives.
let keptText = '';
let keptMatchCase = false;

/** The Explorer's magnifier and the search box it opens. */
export function SearchPopover() {
  const studio = useStudio();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState(keptText);
  const [matchCase, setMatchCase] = useState(keptMatchCase);
  const [at, setAt] = useState({ top: 0, left: 0 });
  const buttonRef = useRef<HTMLButtonElement>(null);
  const popRef = useRef<HTMLFormElement>(null);
  const inputRef = useRef<HTMLInputElement>(null);

  keptText = text;
  keptMatchCase = matchCase;

  useLayoutEffect(() => {
    if (!open) return;
    const r = buttonRef.current?.getBoundingClientRect();
    if (r) {
      setAt({
        top: Math.min(r.bottom + 6, Math.max(8, window.innerHeight - 176)),
        left: Math.max(8, Math.min(r.right - 252, window.innerWidth - 252 - 8)),
      });
    }
    inputRef.current?.focus();
    inputRef.current?.select();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const t = e.target as Node;
      if (!popRef.current?.contains(t) && !buttonRef.current?.contains(t)) setOpen(false);
    };
    window.addEventListener('mousedown', onDown, true);
    return () => window.removeEventListener('mousedown', onDown, true);
  }, [open]);

  const submit = () => {
    if (text.trim() === '') return;
    setOpen(false);
    void runProjectSearch(studio, text, matchCase);
  };

  return (
    <>
      <button
        ref={buttonRef}
        type="button"
        className="icon-button"
        title="Find in project"
        aria-label="Find in project"
        aria-expanded={open}
        aria-haspopup="dialog"
        onClick={() => setOpen(!open)}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true" className="icon">
          <path d="M7 11.5a4.5 4.5 0 1 0 0-9 4.5 4.5 0 0 0 0 9ZM10.3 10.3 14 14" />
        </svg>
      </button>
      {open && (
        <form
          ref={popRef}
          className="search-popover"
          role="dialog"
          aria-label="Find in project"
          style={{ top: at.top, left: at.left }}
          onSubmit={(e) => {
            e.preventDefault();
            submit();
          }}
        >
          <input
            ref={inputRef}
            type="search"
            placeholder="Search all files…"
            aria-label="Search text in project files"
            spellCheck={false}
            value={text}
            onChange={(e) => setText(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Escape') {
                e.preventDefault();
                setOpen(false);
                buttonRef.current?.focus();
              }
            }}
          />
          <div className="search-popover-row">
            <label className="check">
              <input type="checkbox" checked={matchCase} onChange={(e) => setMatchCase(e.target.checked)} />
              Match case
            </label>
            <span className="muted small">Enter to search</span>
            <button type="submit" className="button primary" disabled={text.trim() === ''}>
              Search
            </button>
          </div>
        </form>
      )}
    </>
  );
}
