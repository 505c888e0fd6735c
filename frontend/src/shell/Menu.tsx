import { useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type ReactNode } from 'react';

/** A row that runs something. */
export interface MenuAction {
  kind?: 'item';
  label: string;
  action?: () => void;
  disabled?: boolean;
  shortcut?: string;
  /** Small type under the label, e.g. a recent project's path. */
  detail?: string;
  title?: string;
}

/** A row that opens a list of options beside it. */
export interface MenuSubmenu {
  kind: 'submenu';
  label: string;
  title?: string;
  options: { label: string; action: () => void }[];
}

export type MenuEntry =
  | MenuAction
  | MenuSubmenu
  | { kind: 'separator' }
  | { kind: 'heading'; label: string }
  | { kind: 'note'; text: string };

export interface MenuSpec {
  label: string;
  items: MenuEntry[];
}

const MENU_WIDTH = 190;
const SUBMENU_WIDTH = 220;
const SUBMENU_CLOSE_MS = 200;

type Row = MenuAction | MenuSubmenu;
const isRow = (e: MenuEntry): e is Row => e.kind === undefined || e.kind === 'item' || e.kind === 'submenu';

/** Where a menu opens: under its trigger, kept inside the window. */
export function menuPosition(trigger: DOMRect, windowWidth: number): { top: number; left: number } {
  return { top: trigger.bottom + 1, left: Math.max(8, Math.min(trigger.left, windowWidth - MENU_WIDTH - 8)) };
}

/** Where a submenu opens beside its row. */
export function submenuPosition(row: DOMRect, options: number, windowWidth: number, windowHeight: number): { top: number; left: number } {
  const height = 34 + 30 * options;
  const top = Math.max(8, Math.min(row.top, windowHeight - 8 - height));
  const left = row.right + 2 + SUBMENU_WIDTH <= windowWidth - 8 ? row.right + 2 : Math.max(8, row.left - SUBMENU_WIDTH - 2);
  return { top, left };
}

/**
 * The menu bar with the menu roles: arrows move, Enter chooses, Escape closes. The trailing
 * content (the theme switch) stays in place while the triggers scroll.
 */
export function MenuBar({ menus, trailing }: { menus: MenuSpec[]; trailing?: ReactNode }) {
  const [open, setOpen] = useState<number | null>(null);
  const [focusIndex, setFocusIndex] = useState(0);
  const [position, setPosition] = useState({ top: 0, left: 0 });
  const [sub, setSub] = useState<{ row: number; top: number; left: number; focus: number | null } | null>(null);
  const subTimer = useRef<number | null>(null);
  const barRef = useRef<HTMLDivElement>(null);
  const popupRef = useRef<HTMLDivElement>(null);
  const subRef = useRef<HTMLDivElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const subItemRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const topRefs = useRef<(HTMLButtonElement | null)[]>([]);

  const rows: Row[] = open === null ? [] : menus[open].items.filter(isRow);

  useEffect(() => {
    if (open === null) return;
    const onDown = (e: MouseEvent) => {
      const t = e.target as Node;
      if (barRef.current?.contains(t) || popupRef.current?.contains(t) || subRef.current?.contains(t)) return;
      setOpen(null);
      setSub(null);
    };
    window.addEventListener('mousedown', onDown, true);
    return () => window.removeEventListener('mousedown', onDown, true);
  }, [open]);

  useLayoutEffect(() => {
    if (open === null) return;
    const trigger = topRefs.current[open]?.getBoundingClientRect();
    if (trigger) setPosition(menuPosition(trigger, window.innerWidth));
  }, [open]);

  useEffect(() => {
    if (open !== null && sub?.focus == null) itemRefs.current[focusIndex]?.focus();
  }, [open, focusIndex, sub?.focus]);

  useEffect(() => {
    if (sub?.focus != null) subItemRefs.current[sub.focus]?.focus();
  }, [sub?.focus]);

  const cancelSubClose = () => {
    if (subTimer.current !== null) window.clearTimeout(subTimer.current);
    subTimer.current = null;
  };
  const scheduleSubClose = () => {
    cancelSubClose();
    subTimer.current = window.setTimeout(() => setSub(null), SUBMENU_CLOSE_MS);
  };
  const openSub = (row: number, focusFirst: boolean) => {
    cancelSubClose();
    const entry = rows[row];
    const el = itemRefs.current[row];
    if (!entry || entry.kind !== 'submenu' || !el) return;
    if (sub?.row === row && !focusFirst) return;
    const at = submenuPosition(el.getBoundingClientRect(), entry.options.length, window.innerWidth, window.innerHeight);
    setSub({ row, ...at, focus: focusFirst ? 0 : null });
  };

  const openMenu = (index: number, item = 0) => {
    setSub(null);
    setOpen(index);
    setFocusIndex(item);
  };
  const close = (refocus = true) => {
    const index = open;
    setOpen(null);
    setSub(null);
    if (refocus && index !== null) topRefs.current[index]?.focus();
  };
  const run = (action: () => void) => {
    close(false);
    action();
  };

  const onTopKey = (index: number, e: KeyboardEvent) => {
    if (e.key === 'ArrowDown' || e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      openMenu(index);
    } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      e.preventDefault();
      const next = (index + (e.key === 'ArrowRight' ? 1 : -1) + menus.length) % menus.length;
      topRefs.current[next]?.focus();
    } else if (e.key === 'Escape' && open !== null) {
      e.preventDefault();
      close();
    }
  };

  const onItemKey = (e: KeyboardEvent) => {
    if (open === null) return;
    const enabled = rows.map((r, i) => (r.kind !== 'submenu' && r.disabled ? -1 : i)).filter((i) => i >= 0);
    const at = enabled.indexOf(focusIndex);
    const current = rows[focusIndex];
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (!enabled.length) return;
      const step = e.key === 'ArrowDown' ? 1 : -1;
      setSub(null);
      setFocusIndex(enabled[(at + step + enabled.length) % enabled.length]);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      close();
    } else if (e.key === 'ArrowRight' && current?.kind === 'submenu') {
      e.preventDefault();
      openSub(focusIndex, true);
    } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      e.preventDefault();
      openMenu((open + (e.key === 'ArrowRight' ? 1 : -1) + menus.length) % menus.length);
    } else if (e.key === 'Tab') {
      close(false);
    }
  };

  const onSubKey = (e: KeyboardEvent) => {
    if (!sub) return;
    const entry = rows[sub.row];
    if (entry?.kind !== 'submenu') return;
    e.stopPropagation();
    const n = entry.options.length;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      setSub({ ...sub, focus: ((sub.focus ?? 0) + (e.key === 'ArrowDown' ? 1 : -1) + n) % n });
    } else if (e.key === 'ArrowLeft' || e.key === 'Escape') {
      e.preventDefault();
      setSub(null);
      itemRefs.current[sub.row]?.focus();
    } else if (e.key === 'Tab') {
      close(false);
    }
  };

  let rowIndex = -1;
  const menu = open === null ? null : menus[open];
  const subEntry = sub ? rows[sub.row] : undefined;

  return (
    <nav className="menu-bar" aria-label="Editor menu">
      <div className="menu-triggers" role="menubar" aria-label="Main menu" ref={barRef}>
        {menus.map((m, index) => (
          <button
            key={m.label}
            type="button"
            role="menuitem"
            aria-haspopup="menu"
            aria-expanded={open === index}
            className={open === index ? 'menu-top open' : 'menu-top'}
            ref={(el) => {
              topRefs.current[index] = el;
            }}
            onClick={() => (open === index ? close() : openMenu(index))}
            onMouseEnter={() => open !== null && open !== index && openMenu(index)}
            onKeyDown={(e) => onTopKey(index, e)}
          >
            {m.label}
          </button>
        ))}
      </div>
      {trailing && <div className="menu-trailing">{trailing}</div>}
      {menu && (
        <div
          className="menu-popup"
          role="menu"
          aria-label={menu.label}
          ref={popupRef}
          style={{ top: position.top, left: position.left }}
          onKeyDown={onItemKey}
        >
          {menu.items.map((entry, i) => {
            if (entry.kind === 'separator') return <div key={i} className="menu-separator" role="separator" />;
            if (entry.kind === 'heading')
              return (
                <div key={i} className="menu-heading" role="presentation">
                  {entry.label}
                </div>
              );
            if (entry.kind === 'note')
              return (
                <div key={i} className="menu-note" role="note">
                  {entry.text}
                </div>
              );
            rowIndex++;
            const r = rowIndex;
            if (entry.kind === 'submenu') {
              return (
                <button
                  key={i}
                  type="button"
                  role="menuitem"
                  className="menu-item submenu-row"
                  aria-haspopup="menu"
                  aria-expanded={sub?.row === r}
                  title={entry.title}
                  tabIndex={r === focusIndex ? 0 : -1}
                  ref={(el) => {
                    itemRefs.current[r] = el;
                  }}
                  onMouseEnter={() => {
                    setFocusIndex(r);
                    openSub(r, false);
                  }}
                  onMouseLeave={scheduleSubClose}
                  onFocus={() => openSub(r, false)}
                  onClick={() => openSub(r, true)}
                >
                  <span className="menu-label">{entry.label}</span>
                  <span className="menu-chevron" aria-hidden="true">
                    ›
                  </span>
                </button>
              );
            }
            return (
              <button
                key={i}
                type="button"
                role="menuitem"
                className={entry.detail ? 'menu-item with-detail' : 'menu-item'}
                disabled={entry.disabled}
                aria-disabled={entry.disabled || undefined}
                title={entry.title}
                tabIndex={r === focusIndex ? 0 : -1}
                ref={(el) => {
                  itemRefs.current[r] = el;
                }}
                onMouseEnter={() => {
                  if (!entry.disabled) setFocusIndex(r);
                  setSub(null);
                }}
                onClick={() => !entry.disabled && entry.action && run(entry.action)}
              >
                <span className="menu-text">
                  <span className="menu-label">{entry.label}</span>
                  {entry.detail && <span className="menu-detail">{entry.detail}</span>}
                </span>
                {entry.shortcut && <span className="menu-shortcut">{entry.shortcut}</span>}
              </button>
            );
          })}
        </div>
      )}
      {sub && subEntry?.kind === 'submenu' && (
        <div
          className="menu-popup submenu"
          role="menu"
          aria-label={subEntry.label}
          ref={subRef}
          style={{ top: sub.top, left: sub.left }}
          onMouseEnter={cancelSubClose}
          onMouseLeave={scheduleSubClose}
          onKeyDown={onSubKey}
        >
          <div className="menu-heading" role="presentation">
            {subEntry.label}
          </div>
          {subEntry.options.map((o, i) => (
            <button
              key={o.label}
              type="button"
              role="menuitem"
              className="menu-item"
              tabIndex={sub.focus === i ? 0 : -1}
              ref={(el) => {
                subItemRefs.current[i] = el;
              }}
              onClick={() => run(o.action)}
            >
              <span className="menu-label">{o.label}</span>
            </button>
          ))}
        </div>
      )}
    </nav>
  );
}
