import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from 'react';
import { useStudio } from '../shell/context';
import { HelpTab } from '../help/HelpTab';
import { useStore, useStoreEqual } from '../shell/store';
import { documentHeads, sameHeads } from './document';

/**
 * Above this many tabs only those near the view are drawn, with the room of the others kept:
 * a project opens every source it has, and hundreds of tabs in the strip made every tab that
 * came or went a long layout of the whole strip.
 */
const DRAW_ALL_UP_TO = 40;
/** How far beyond the view tabs are drawn, so a scroll shows drawn tabs before the next frame. */
const OVERSCAN = 800;
/** A tab's room besides its name (padding, icon, close button), until a drawn tab tells. */
const TAB_CHROME = 96;
const TAB_MAX = 240;

/** The context that measures names, made at the first measure (undefined until then). */
let measurer: OffscreenCanvasRenderingContext2D | null | undefined;

/** The width of a name in the tabs' font, for the tabs not drawn yet. */
function nameWidth(name: string, font: string): number {
  if (measurer === undefined) {
    try {
      measurer = typeof OffscreenCanvas === 'undefined' ? null : new OffscreenCanvas(1, 1).getContext('2d');
    } catch {
      measurer = null;
    }
  }
  if (!measurer) return name.length * 7;
  measurer.font = font;
  return measurer.measureText(name).width;
}

/** The open documents, one tab each, with a menu of tab actions and a thin sideways scrollbar. */
export function TabStrip() {
  const { store, rules, documents } = useStudio();
  const docs = useStoreEqual(store, (s) => documentHeads(s.documents), sameHeads);
  const activeId = useStore(store, (s) => s.activeDocumentId);
  const helpShown = useStore(store, (s) => s.helpShown);
  const stripRef = useRef<HTMLDivElement>(null);
  const tabRefs = useRef(new Map<string, HTMLButtonElement>());
  const boxRefs = useRef(new Map<string, HTMLDivElement>());
  const pendingFocus = useRef<string | null>(null);
  // Widths of tabs that have been drawn, and what a tab costs besides its name.
  const measured = useRef(new Map<string, number>());
  const chrome = useRef(TAB_CHROME);
  const font = useRef<string | null>(null);
  const [measures, setMeasures] = useState(0);
  const [view, setView] = useState({ scroll: 0, width: 0 });
  const many = docs.length > DRAW_ALL_UP_TO;

  const widths = useMemo(
    () => (many ? docs.map((d) => measured.current.get(d.id) ?? Math.min(TAB_MAX, chrome.current + nameWidth(d.name, font.current ?? '13px sans-serif'))) : []),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [many, docs, measures],
  );
  const drawn = many ? rules.tabWindow(widths, view.scroll, view.width || OVERSCAN, OVERSCAN) : { first: 0, end: docs.length, before: 0, after: 0 };

  // A long strip follows its scrolling and its size, to draw the tabs that come into view.
  useEffect(() => {
    const el = stripRef.current;
    if (!el || !many) return;
    let frame = 0;
    const update = () => {
      frame = 0;
      setView((v) => (v.scroll === el.scrollLeft && v.width === el.clientWidth ? v : { scroll: el.scrollLeft, width: el.clientWidth }));
    };
    const later = () => {
      frame ||= requestAnimationFrame(update);
    };
    update();
    const observer = new ResizeObserver(later);
    observer.observe(el);
    el.addEventListener('scroll', later);
    return () => {
      observer.disconnect();
      el.removeEventListener('scroll', later);
      if (frame) cancelAnimationFrame(frame);
    };
  }, [many]);

  // The drawn tabs' true widths replace the estimates, read with the next frame's layout.
  useEffect(() => {
    if (!many) return;
    const id = requestAnimationFrame(() => {
      let changed = false;
      for (const doc of docs.slice(drawn.first, drawn.end)) {
        const box = boxRefs.current.get(doc.id);
        if (!box) continue;
        const width = box.getBoundingClientRect().width;
        if (Math.abs((measured.current.get(doc.id) ?? -1) - width) > 0.5) {
          measured.current.set(doc.id, width);
          changed = true;
        }
        const name = font.current === null ? box.querySelector<HTMLElement>('.tab-name') : null;
        if (name && width < TAB_MAX) {
          font.current = getComputedStyle(name).font || '13px sans-serif';
          chrome.current = width - nameWidth(doc.name, font.current);
        }
      }
      if (changed) setMeasures((n) => n + 1);
    });
    return () => cancelAnimationFrame(id);
  });

  // The active tab is brought into view, and a tab reached by the arrow keys takes the focus
  // once it is drawn.
  useEffect(() => {
    const el = stripRef.current;
    if (!el || !activeId || helpShown) return;
    const index = docs.findIndex((d) => d.id === activeId);
    if (index < 0) return;
    if (many) {
      const target = rules.tabScrollTo(widths, index, el.scrollLeft, el.clientWidth);
      if (Math.abs(target - el.scrollLeft) > 0.5) el.scrollLeft = target;
    } else {
      boxRefs.current.get(activeId)?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [activeId, helpShown, many]);
  useEffect(() => {
    const id = pendingFocus.current;
    const tab = id ? tabRefs.current.get(id) : undefined;
    if (tab) {
      pendingFocus.current = null;
      tab.focus();
    }
  });

  const onTabKey = (index: number, e: KeyboardEvent) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    e.preventDefault();
    const next = docs[(index + (e.key === 'ArrowRight' ? 1 : -1) + docs.length) % docs.length];
    documents.activate(next.id);
    const tab = tabRefs.current.get(next.id);
    if (tab) tab.focus();
    else pendingFocus.current = next.id;
  };

  return (
    <div className="tab-row">
      <div className="tab-scroller">
        <div className="tab-strip" role="tablist" aria-label="Open files" ref={stripRef}>
          {drawn.before > 0 && <div className="tab-room" aria-hidden="true" style={{ width: drawn.before }} />}
          {docs.slice(drawn.first, drawn.end).map((doc, at) => {
            const index = drawn.first + at;
            const { dirty, external } = doc;
            const active = doc.id === activeId && !helpShown;
            return (
              <div
                key={doc.id}
                className={active ? 'tab active' : 'tab'}
                title={rules.tabTooltip(doc.path ?? doc.name, external, dirty)}
                ref={(el) => {
                  if (el) boxRefs.current.set(doc.id, el);
                  else boxRefs.current.delete(doc.id);
                }}
              >
                <button
                  type="button"
                  role="tab"
                  aria-selected={active}
                  tabIndex={active || (activeId === null && index === 0) ? 0 : -1}
                  className="tab-main"
                  ref={(el) => {
                    if (el) tabRefs.current.set(doc.id, el);
                    else tabRefs.current.delete(doc.id);
                  }}
                  onClick={() => documents.activate(doc.id)}
                  onKeyDown={(e) => onTabKey(index, e)}
                >
                  <span className="tab-icon" aria-hidden="true">
                    {rules.tabIcon(doc.name)}
                  </span>
                  <span className="tab-name">{doc.name}</span>
                  {external && (
                    <span className="tab-mark external" title="Changed on disk" aria-label="Changed on disk">
                      ↻
                    </span>
                  )}
                  {dirty && (
                    <span className="tab-mark dirty" title="Unsaved changes" aria-label="Unsaved changes">
                      ●
                    </span>
                  )}
                </button>
                <button
                  type="button"
                  className="tab-close"
                  aria-label={`Close ${doc.name}`}
                  title="Close tab"
                  tabIndex={active ? 0 : -1}
                  onClick={() => void documents.closeDocument(doc.id)}
                >
                  ×
                </button>
              </div>
            );
          })}
          {drawn.after > 0 && <div className="tab-room" aria-hidden="true" style={{ width: drawn.after }} />}
          <HelpTab />
        </div>
        <TabScrollbar strip={stripRef} count={docs.length} />
      </div>
      <TabMenu />
    </div>
  );
}

/** Visible while the pointer is over the strip or the bar, or while dragging, and only on overflow. */
function TabScrollbar({ strip, count }: { strip: React.RefObject<HTMLDivElement | null>; count: number }) {
  const { rules } = useStudio();
  const trackRef = useRef<HTMLDivElement>(null);
  const [geometry, setGeometry] = useState({ overflow: false, thumb: 0, offset: 0 });
  const [hover, setHover] = useState(false);
  const [dragging, setDragging] = useState(false);
  const frame = useRef(0);

  const measure = useCallback(() => {
    const el = strip.current;
    const track = trackRef.current;
    if (!el || !track) return;
    setGeometry(rules.tabScrollbar(track.clientWidth, el.clientWidth, el.scrollWidth, el.scrollLeft));
  }, [rules, strip]);

  // Measured with the next frame's layout rather than forcing a layout in the middle of a commit
  // (at start-up that commit is the whole window).
  useEffect(() => {
    const id = requestAnimationFrame(measure);
    return () => cancelAnimationFrame(id);
  }, [measure, count]);

  useEffect(() => {
    const el = strip.current;
    if (!el) return;
    const onScroll = () => {
      if (frame.current) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = 0;
        measure();
      });
    };
    const onWheel = (e: WheelEvent) => {
      if (el.scrollWidth <= el.clientWidth || Math.abs(e.deltaY) <= Math.abs(e.deltaX)) return;
      e.preventDefault();
      el.scrollLeft += e.deltaY;
    };
    const enter = () => setHover(true);
    const leave = () => setHover(false);
    const observer = new ResizeObserver(measure);
    observer.observe(el);
    el.addEventListener('scroll', onScroll);
    el.addEventListener('wheel', onWheel, { passive: false });
    el.addEventListener('mouseenter', enter);
    el.addEventListener('mouseleave', leave);
    return () => {
      observer.disconnect();
      el.removeEventListener('scroll', onScroll);
      el.removeEventListener('wheel', onWheel);
      el.removeEventListener('mouseenter', enter);
      el.removeEventListener('mouseleave', leave);
      if (frame.current) cancelAnimationFrame(frame.current);
    };
  }, [measure, strip]);

  const scrollToThumb = (thumbLeft: number) => {
    const el = strip.current;
    const track = trackRef.current;
    if (!el || !track) return;
    const room = track.clientWidth - geometry.thumb;
    const fraction = room > 0 ? Math.min(Math.max(thumbLeft / room, 0), 1) : 0;
    el.scrollLeft = fraction * (el.scrollWidth - el.clientWidth);
  };

  const onTrackDown = (e: React.PointerEvent<HTMLDivElement>) => {
    const track = trackRef.current;
    if (!track) return;
    const x = e.clientX - track.getBoundingClientRect().left;
    if (x < geometry.offset || x > geometry.offset + geometry.thumb) scrollToThumb(x - geometry.thumb / 2);
  };

  const onThumbDown = (e: React.PointerEvent<HTMLDivElement>) => {
    e.stopPropagation();
    const startX = e.clientX;
    const startOffset = geometry.offset;
    setDragging(true);
    const move = (ev: PointerEvent) => scrollToThumb(startOffset + ev.clientX - startX);
    const up = () => {
      setDragging(false);
      window.removeEventListener('pointermove', move);
      window.removeEventListener('pointerup', up);
    };
    window.addEventListener('pointermove', move);
    window.addEventListener('pointerup', up);
  };

  const visible = geometry.overflow && (hover || dragging);
  return (
    <div
      className={visible ? 'tab-scrollbar visible' : 'tab-scrollbar'}
      ref={trackRef}
      aria-hidden="true"
      onPointerDown={onTrackDown}
      onMouseEnter={() => setHover(true)}
      onMouseLeave={() => setHover(false)}
    >
      <div className="tab-thumb" style={{ width: geometry.thumb, transform: `translateX(${geometry.offset}px)` }} onPointerDown={onThumbDown} />
    </div>
  );
}

/** "…": reload changed files, close all, close others, close saved. */
function TabMenu() {
  const { store, rules, documents } = useStudio();
  const changed = useStore(store, (s) => s.documents.filter((d) => d.externalContent !== undefined).length);
  const [open, setOpen] = useState(false);
  const [place, setPlace] = useState({ top: 0, right: 0 });
  const buttonRef = useRef<HTMLButtonElement>(null);
  const menuRef = useRef<HTMLDivElement>(null);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!menuRef.current?.contains(target) && !buttonRef.current?.contains(target)) setOpen(false);
    };
    window.addEventListener('mousedown', onDown);
    menuRef.current?.querySelector<HTMLButtonElement>('button')?.focus();
    return () => window.removeEventListener('mousedown', onDown);
  }, [open]);

  const toggle = () => {
    const rect = buttonRef.current?.getBoundingClientRect();
    if (rect) setPlace({ top: rect.bottom + 5, right: Math.max(8, window.innerWidth - rect.right) });
    setOpen((o) => !o);
  };
  const run = (action: () => unknown) => {
    setOpen(false);
    buttonRef.current?.focus();
    void action();
  };
  const onKey = (e: KeyboardEvent) => {
    const items = Array.from(menuRef.current?.querySelectorAll<HTMLButtonElement>('button') ?? []);
    const at = items.indexOf(document.activeElement as HTMLButtonElement);
    if (e.key === 'Escape') {
      e.preventDefault();
      setOpen(false);
      buttonRef.current?.focus();
    } else if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      const step = e.key === 'ArrowDown' ? 1 : -1;
      items[(at + step + items.length) % items.length]?.focus();
    }
  };

  return (
    <>
      <button
        type="button"
        className="tab-more"
        ref={buttonRef}
        title="More tab actions"
        aria-label="More tab actions"
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={toggle}
      >
        …
      </button>
      {open && (
        <div className="popover menu-popup" role="menu" aria-label="More tab actions" ref={menuRef} style={{ top: place.top, right: place.right }} onKeyDown={onKey}>
          {changed > 0 && (
            <button type="button" role="menuitem" className="menu-item" onClick={() => run(() => documents.reloadAllChanged())}>
              {rules.reloadMenuLabel(changed)}
            </button>
          )}
          <button type="button" role="menuitem" className="menu-item" onClick={() => run(() => documents.closeMany('all'))}>
            Close All
          </button>
          <button type="button" role="menuitem" className="menu-item" onClick={() => run(() => documents.closeMany('others'))}>
            Close All But Current
          </button>
          <button type="button" role="menuitem" className="menu-item" onClick={() => run(() => documents.closeMany('saved'))}>
            Close Saved
          </button>
        </div>
      )}
    </>
  );
}
