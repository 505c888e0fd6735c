import { useEffect, useRef, useState, type KeyboardEvent } from 'react';

export interface MenuItem {
  label: string;
  action?: () => void;
  disabled?: boolean;
  shortcut?: string;
  separatorBefore?: boolean;
  /** A submenu shown as further rows under a heading. */
  items?: MenuItem[];
}

export interface MenuSpec {
  label: string;
  items: MenuItem[];
}

function flatten(items: MenuItem[]): MenuItem[] {
  return items.flatMap((item) => (item.items ? item.items : [item]));
}

/** A row of menus with the menu roles: arrows move, Enter chooses, Escape closes. */
export function MenuBar({ menus }: { menus: MenuSpec[] }) {
  const [open, setOpen] = useState<number | null>(null);
  const [focusIndex, setFocusIndex] = useState(0);
  const barRef = useRef<HTMLDivElement>(null);
  const itemRefs = useRef<(HTMLButtonElement | null)[]>([]);
  const topRefs = useRef<(HTMLButtonElement | null)[]>([]);

  useEffect(() => {
    if (open === null) return;
    const onDown = (e: MouseEvent) => {
      if (!barRef.current?.contains(e.target as Node)) setOpen(null);
    };
    window.addEventListener('mousedown', onDown);
    return () => window.removeEventListener('mousedown', onDown);
  }, [open]);

  useEffect(() => {
    if (open !== null) itemRefs.current[focusIndex]?.focus();
  }, [open, focusIndex]);

  const rows = open === null ? [] : flatten(menus[open].items);

  const openMenu = (index: number, item = 0) => {
    setOpen(index);
    setFocusIndex(item);
  };
  const close = (refocus = true) => {
    const index = open;
    setOpen(null);
    if (refocus && index !== null) topRefs.current[index]?.focus();
  };
  const choose = (item: MenuItem) => {
    if (item.disabled || !item.action) return;
    close(false);
    item.action();
  };

  const onTopKey = (index: number, e: KeyboardEvent) => {
    if (e.key === 'ArrowDown' || e.key === 'Enter' || e.key === ' ') {
      e.preventDefault();
      openMenu(index);
    } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      e.preventDefault();
      const next = (index + (e.key === 'ArrowRight' ? 1 : -1) + menus.length) % menus.length;
      topRefs.current[next]?.focus();
    }
  };

  const onItemKey = (e: KeyboardEvent) => {
    if (open === null) return;
    const enabled = rows.map((r, i) => (r.disabled ? -1 : i)).filter((i) => i >= 0);
    const at = enabled.indexOf(focusIndex);
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (!enabled.length) return;
      const step = e.key === 'ArrowDown' ? 1 : -1;
      setFocusIndex(enabled[(at + step + enabled.length) % enabled.length]);
    } else if (e.key === 'Escape') {
      e.preventDefault();
      close();
    } else if (e.key === 'ArrowRight' || e.key === 'ArrowLeft') {
      e.preventDefault();
      openMenu((open + (e.key === 'ArrowRight' ? 1 : -1) + menus.length) % menus.length);
    } else if (e.key === 'Tab') {
      close(false);
    }
  };

  return (
    <div className="menu-bar" role="menubar" aria-label="Main menu" ref={barRef}>
      {menus.map((menu, index) => (
        <div className="menu-root" key={menu.label}>
          <button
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
            {menu.label}
          </button>
          {open === index && (
            <div className="menu-popup" role="menu" aria-label={menu.label} onKeyDown={onItemKey}>
              {(() => {
                let row = -1;
                return menu.items.map((item, i) => {
                  const group = item.items ?? [item];
                  return (
                    <div key={`${item.label}-${i}`} role="none">
                      {(item.separatorBefore || (item.items && i > 0)) && <div className="menu-separator" role="separator" />}
                      {item.items && (
                        <div className="menu-heading" role="presentation">
                          {item.label}
                        </div>
                      )}
                      {group.map((entry) => {
                        row++;
                        const r = row;
                        return (
                          <button
                            key={`${entry.label}-${r}`}
                            type="button"
                            role="menuitem"
                            className="menu-item"
                            disabled={entry.disabled}
                            aria-disabled={entry.disabled || undefined}
                            tabIndex={r === focusIndex ? 0 : -1}
                            ref={(el) => {
                              itemRefs.current[r] = el;
                            }}
                            onMouseEnter={() => !entry.disabled && setFocusIndex(r)}
                            onClick={() => choose(entry)}
                          >
                            <span className="menu-label">{entry.label}</span>
                            {entry.shortcut && <span className="menu-shortcut">{entry.shortcut}</span>}
                          </button>
                        );
                      })}
                    </div>
                  );
                });
              })()}
            </div>
          )}
        </div>
      ))}
    </div>
  );
}
