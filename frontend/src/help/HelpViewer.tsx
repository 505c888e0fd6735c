import { createElement, useEffect, useMemo, useRef, type MouseEvent, type ReactNode } from 'react';
import { useStudio } from '../shell/context';
import { useStore } from '../shell/store';
import { pageFileName, type Block, type HelpPages, type Inline } from './help';
import './help.css';

/** What rendering needs from the page: following its links and finding its pictures. */
interface PageLinks {
  follow(href: string): void;
  image(src: string): string | null;
}

function inlines(items: Inline[], page: PageLinks): ReactNode[] {
  return items.map((item, i) => {
    switch (item.type) {
      case 'text':
        return item.text;
      case 'code':
        return <code key={i}>{item.text}</code>;
      case 'strong':
        return <strong key={i}>{inlines(item.children, page)}</strong>;
      case 'emphasis':
        return <em key={i}>{inlines(item.children, page)}</em>;
      case 'image': {
        const url = page.image(item.src);
        if (url) return <img key={i} className="help-image" src={url} alt={item.alt} />;
        // A picture the viewer cannot show still says what it was of.
        return (
          <span key={i} className="help-image-missing" role="img" aria-label={item.alt}>
            {item.alt}
          </span>
        );
      }
      case 'link': {
        const onClick = (e: MouseEvent) => {
          e.preventDefault();
          page.follow(item.href);
        };
        return (
          <a key={i} href={item.href} onClick={onClick} rel="noopener noreferrer">
            {inlines(item.children, page)}
          </a>
        );
      }
    }
  });
}

function blocks(items: Block[], page: PageLinks): ReactNode[] {
  return items.map((block, i) => {
    switch (block.type) {
      case 'code':
        return (
          <pre key={i} className="help-code" data-language={block.language || undefined}>
            <code>{block.text}</code>
          </pre>
        );
      case 'heading':
        return createElement(`h${Math.min(6, Math.max(1, block.level))}`, { key: i, id: block.id }, inlines(block.children, page));
      case 'table':
        return (
          <div key={i} className="help-table-wrap">
            <table>
              <thead>
                <tr>
                  {block.header.map((cell, c) => (
                    <th key={c} style={{ textAlign: block.align[c] ?? undefined }}>
                      {inlines(cell, page)}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {block.rows.map((row, r) => (
                  <tr key={r}>
                    {row.map((cell, c) => (
                      <td key={c} style={{ textAlign: block.align[c] ?? undefined }}>
                        {inlines(cell, page)}
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          </div>
        );
      case 'rule':
        return <hr key={i} />;
      case 'list': {
        const items = block.items.map((item, n) => <li key={n}>{inlines(item, page)}</li>);
        return block.ordered ? (
          <ol key={i} start={block.start}>
            {items}
          </ol>
        ) : (
          <ul key={i}>{items}</ul>
        );
      }
      case 'quote':
        return (
          <blockquote key={i}>
            <p>{inlines(block.children, page)}</p>
          </blockquote>
        );
      case 'paragraph':
        return <p key={i}>{inlines(block.children, page)}</p>;
    }
  });
}

/** Brings a heading into view inside the page region only, leaving the window where it is. */
function scrollToHeading(region: HTMLElement, id: string): boolean {
  const heading = region.querySelector<HTMLElement>(`[id="${CSS.escape(id)}"]`);
  if (!heading) return false;
  const top = heading.getBoundingClientRect().top - region.getBoundingClientRect().top + region.scrollTop;
  region.scrollTo({ top, behavior: 'smooth' });
  return true;
}

/** The help viewer: fills the editor area while the help tab is shown. */
export function HelpViewer() {
  const { store, help } = useStudio();
  const shown = useStore(store, (s) => s.helpShown && s.helpPages.length > 0);
  return shown ? <HelpPageView help={help} /> : null;
}

function HelpPageView({ help }: { help: HelpPages }) {
  const { store } = useStudio();
  const page = useStore(store, (s) => s.helpPages[s.helpIndex] ?? null);
  const index = useStore(store, (s) => s.helpIndex);
  const regionRef = useRef<HTMLElement>(null);
  const parsed = useMemo(() => (page ? help.parse(page.content) : []), [help, page]);

  // A new page starts at its top, unless a link asked for one of its headings.
  useEffect(() => {
    const region = regionRef.current;
    if (!region) return;
    region.scrollTop = 0;
    const id = help.takeAnchor();
    if (id) scrollToHeading(region, id);
  }, [help, page]);

  useEffect(
    () =>
      help.onAnchor(() => {
        const region = regionRef.current;
        const id = help.pendingAnchor;
        // A heading on another page waits until that page renders (the effect above).
        if (region && id && scrollToHeading(region, id)) help.takeAnchor();
      }),
    [help],
  );

  if (!page) return null;
  const name = pageFileName(page.path);
  const links: PageLinks = { follow: (href) => void help.follow(href), image: (src) => help.imageSource(src, page.path) };

  return (
    <div className="help-viewer">
      <div className="help-toolbar" role="toolbar" aria-label="Help">
        <button
          type="button"
          className="button help-back"
          aria-label="Back in help"
          title={index > 0 ? 'Back in help' : 'No previous help page'}
          disabled={index <= 0}
          onClick={() => help.back()}
        >
          ← Back
        </button>
        <span className="help-title">
          <span className="help-file">{name}</span>
          {name !== page.path && <span className="help-path">{page.path}</span>}
        </span>
      </div>
      <article className="help-page" ref={regionRef} role="region" aria-label={`${name} preview`} tabIndex={0}>
        <div className="help-content">{blocks(parsed, links)}</div>
      </article>
    </div>
  );
}
