import { useStudio } from '../context';
import type { SearchMatch } from '../state';
import { useStore } from '../store';
import { openSearchHit, resultCounts } from './search';

/** The Search tab's badge: the total while a result above 0 is shown. */
export function useSearchBadge(): number | null {
  const { store } = useStudio();
  return useStore(store, (s) => (s.search.result && s.search.result.total > 0 && !s.search.pending ? s.search.result.total : null));
}

function Highlighted({ match }: { match: SearchMatch }) {
  const start = Math.max(0, match.column - 1);
  const end = start + Math.max(1, match.length);
  return (
    <span className="hit-text">
      {match.text.slice(0, start)}
      <mark>{match.text.slice(start, end)}</mark>
      {match.text.slice(end)}
    </span>
  );
}

/** The hits of the last project search, grouped by file. */
export function SearchPanel() {
  const studio = useStudio();
  const search = useStore(studio.store, (s) => s.search);
  const { query, result, pending } = search;
  if (pending) return <p className="panel-note">{`Searching for “${query}”…`}</p>;
  if (!result) return <p className="panel-note">Use the magnifier in the Explorer to search every file in the project.</p>;
  if (result.files.length === 0) return <p className="panel-note">{`No results for “${query}”.`}</p>;
  return (
    <div className="search-results">
      <p className="search-summary">
        {`${resultCounts(result)} for “${query}”`}
        {result.truncated && ` — showing the first ${result.total}`}
      </p>
      {result.files.map((file) => (
        <section key={file.path} className="hit-group" aria-label={file.path}>
          <h3 className="hit-file" title={file.path}>
            <span className="hit-path">{file.path}</span>
            <span className="hit-lines">{file.matches.length}</span>
          </h3>
          {file.matches.map((m) => (
            <button
              key={`${m.line}:${m.column}`}
              type="button"
              className="hit-row"
              title={`${file.path}:${m.line}`}
              onClick={() => void openSearchHit(studio, file.path, m)}
            >
              <span className="hit-line">{m.line}</span>
              <Highlighted match={m} />
              {m.count > 1 && <span className="hit-count">{m.count}</span>}
            </button>
          ))}
        </section>
      ))}
    </div>
  );
}
