import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useStudio } from '../shell/context';
import { HelpTab } from '../help/HelpTab';
import { useStore, useStoreEqual } from '../shell/store';
import { documentHeads, sameHeads } from './document';

/** The open documents, one tab each, with a menu of tab actions and a thin sideways scrollbar. */
export function TabStrip() {
  const { store, rules, documents } = useStudio();
  const docs = useStoreEqual(store, (s) => documentHeads(s.documents), sameHeads);
  const activeId = useStore(store, (s) => s.activeDocumentId);
  const helpShown = useStore(store, (s) => s.helpShown);
  const stripRef = useRef<HTMLDivElement>(null);
  const tabRefs = useRef(new Map<string, HTMLButtonElement>());

  const onTabKey = (index: number, e: KeyboardEvent) => {
    if (e.key !== 'ArrowLeft' && e.key !== 'ArrowRight') return;
    e.preventDefault();
    const next = docs[(index + (e.key === 'ArrowRight' ? 1 : -1) + docs.length) % docs.length];
    documents.activate(next.id);
    tabRefs.current.get(next.id)?.focus();
  };

  return (
    <div className="tab-row">
      <div className="tab-scroller">
        <div className="tab-strip" role="tablist" aria-label="Open files" ref={stripRef}>
          {docs.map((doc, index) => {
            const { dirty, external } = doc;
            const active = doc.id === activeId && !helpShown;
            return (
              <div
                key={doc.id}
                className={active ? 'tab active' : 'tab'}
                title={rules.tabTooltip(doc.path ?? doc.name, external, dirty)}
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
