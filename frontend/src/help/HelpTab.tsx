import { useStudio } from '../shell/context';
import { useStore } from '../shell/store';
import { pageFileName } from './help';

/** The tab of the help pages, after the documents' tabs while any page is open. */
export function HelpTab() {
  const { store, help } = useStudio();
  const page = useStore(store, (s) => s.helpPages[s.helpIndex] ?? s.helpPages[0] ?? null);
  const shown = useStore(store, (s) => s.helpShown);
  if (!page) return null;
  return (
    <div className={shown ? 'tab active help-tab' : 'tab help-tab'} title={page.path}>
      <button
        type="button"
        role="tab"
        aria-selected={shown}
        tabIndex={shown ? 0 : -1}
        className="tab-main"
        onClick={() => store.set({ helpShown: true })}
      >
        <span className="tab-icon" aria-hidden="true">
          ?
        </span>
        <span className="tab-name">{pageFileName(page.path)}</span>
      </button>
      <button type="button" className="tab-close" aria-label="Close Marrow Basic Help" title="Close help" tabIndex={shown ? 0 : -1} onClick={() => help.close()}>
        ×
      </button>
    </div>
  );
}
