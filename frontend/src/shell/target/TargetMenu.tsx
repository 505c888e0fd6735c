import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useStudio } from '../context';
import { useStore } from '../store';
import { chooseEmulator } from './chooseEmulator';

interface Row {
  id: string;
  label: string;
}

const SUBMENU_WIDTH = 210;
const CLOSE_MS = 240;

/** The header row's Target menu: the active machine, the project's machines and their emulators. */
export function TargetMenu() {
  const { store, core, project } = useStudio();
  const active = useStore(store, (s) => s.activeTarget);
  const targets = useStore(store, (s) => s.project.manifest.targets ?? [s.project.manifest.target]);
  const verified = useStore(store, (s) => s.verifiedTargets);
  const emulators = useStore(store, (s) => s.emulators);
  const selections = useStore(store, (s) => s.settings.emulatorSelections);
  const scanning = useStore(store, (s) => s.scanning);
  const [open, setOpen] = useState(false);
  const [at, setAt] = useState({ top: 0, left: 0 });
  const [sub, setSub] = useState<{ family: string; top: number; left: number } | null>(null);
  const timer = useRef<number | null>(null);
  const summaryRef = useRef<HTMLButtonElement>(null);
  const popRef = useRef<HTMLDivElement>(null);
  const subRef = useRef<HTMLDivElement>(null);

  const machines = core.machines(verified);
  const known = new Map(machines.map((m) => [m.id, m.label]));
  const activeLevel = core.targetLevel(active, verified);
  const family = (t: string) => core.targetFamily(t);

  // Rows: the project's targets, then the rest; an unknown active target goes in front.
  let list: Row[] = targets.map((t) => ({ id: t, label: core.targetLabel(t) }));
  if (!targets.includes(active)) list = [{ id: active, label: known.has(family(active)) ? core.targetLabel(active) : active }, ...list];
  const listedFamilies = new Set(list.map((r) => family(r.id)));
  const others: Row[] = machines.filter((m) => !listedFamilies.has(m.id)).map((m) => ({ id: m.id, label: m.label }));
  const allRows = [...list, ...others];

  const cancelClose = () => {
    if (timer.current !== null) window.clearTimeout(timer.current);
    timer.current = null;
  };
  const scheduleClose = () => {
    cancelClose();
    timer.current = window.setTimeout(() => setSub(null), CLOSE_MS);
  };
  const closeAll = (refocus = false) => {
    cancelClose();
    setSub(null);
    setOpen(false);
    if (refocus) summaryRef.current?.focus();
  };

  useLayoutEffect(() => {
    if (!open) return;
    const r = summaryRef.current?.getBoundingClientRect();
    if (r) setAt({ top: r.bottom + 5, left: Math.max(8, Math.min(r.left, window.innerWidth - 348)) });
    popRef.current?.querySelector<HTMLButtonElement>('[role="menuitemradio"][aria-checked="true"], [role="menuitemradio"]')?.focus();
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const onDown = (e: MouseEvent) => {
      const t = e.target as Node;
      if (summaryRef.current?.contains(t) || popRef.current?.contains(t) || subRef.current?.contains(t)) return;
      closeAll();
    };
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.preventDefault();
        closeAll(true);
      }
    };
    window.addEventListener('mousedown', onDown, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('mousedown', onDown, true);
      window.removeEventListener('keydown', onKey);
    };
  });

  const openSub = (row: Row, el: HTMLElement) => {
    const fam = family(row.id);
    if (!(emulators[fam]?.length)) return;
    cancelClose();
    if (sub?.family === fam) return;
    const r = el.getBoundingClientRect();
    const count = emulators[fam].length;
    const height = 40 + 30 * count;
    const top = Math.max(8, Math.min(r.top, window.innerHeight - 8 - height));
    const right = r.right + 4;
    const left = right + SUBMENU_WIDTH <= window.innerWidth - 8 ? right : Math.max(8, r.left - 4 - SUBMENU_WIDTH);
    setSub({ family: fam, top, left });
  };

  const choose = (row: Row, el: HTMLElement) => {
    if (row.id !== active) void project.setActiveTarget(row.id);
    if (!(emulators[family(row.id)]?.length)) closeAll(true);
    else {
      openSub(row, el);
      requestAnimationFrame(() => subRef.current?.querySelector<HTMLButtonElement>('[aria-checked="true"]')?.focus());
    }
  };

  const onMenuKey = (e: React.KeyboardEvent, container: HTMLElement | null) => {
    const items = [...(container?.querySelectorAll<HTMLButtonElement>('[role^="menuitem"]') ?? [])];
    const i = items.indexOf(document.activeElement as HTMLButtonElement);
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      items[(i + (e.key === 'ArrowDown' ? 1 : items.length - 1)) % items.length]?.focus();
    }
  };

  const rowButton = (row: Row) => {
    const fam = family(row.id);
    const level = core.targetLevel(row.id, verified);
    const hasEmulators = (emulators[fam]?.length ?? 0) > 0;
    const isActive = row.id === active;
    const inProject = targets.includes(row.id);
    return (
      <button
        key={row.id}
        type="button"
        role="menuitemradio"
        aria-checked={isActive}
        className={isActive ? 'target-row current' : 'target-row'}
        aria-haspopup={hasEmulators ? 'menu' : undefined}
        aria-expanded={hasEmulators ? sub?.family === fam : undefined}
        onMouseEnter={(e) => openSub(row, e.currentTarget)}
        onMouseLeave={scheduleClose}
        onFocus={(e) => openSub(row, e.currentTarget)}
        onClick={(e) => choose(row, e.currentTarget)}
        onKeyDown={(e) => {
          if (e.key === 'ArrowRight' && hasEmulators) {
            e.preventDefault();
            openSub(row, e.currentTarget);
            requestAnimationFrame(() => subRef.current?.querySelector<HTMLButtonElement>('[role="menuitemradio"]')?.focus());
          }
        }}
      >
        <strong className="target-row-label">{row.label}</strong>
        {level.level !== 'supported' && (
          <span className={`level-badge level-${level.level}`} title={level.tooltip}>
            {level.badge}
          </span>
        )}
        {isActive && <span className="row-tag">current</span>}
        {!isActive && inProject && <span className="row-tag">in project</span>}
        {hasEmulators && (
          <span className="menu-chevron" aria-hidden="true">
            ›
          </span>
        )}
      </button>
    );
  };

  const subOwner = sub ? allRows.find((r) => family(r.id) === sub.family) : undefined;
  const subEmulators = sub ? (emulators[sub.family] ?? []) : [];
  const chosen = sub ? selections[sub.family] : undefined;

  return (
    <div className="target-menu">
      <button
        ref={summaryRef}
        type="button"
        className="target-summary"
        aria-haspopup="menu"
        aria-expanded={open}
        title={activeLevel.tooltip}
        onClick={() => (open ? closeAll() : setOpen(true))}
      >
        <span className="target-word">Target</span>
        <strong>{known.has(family(active)) ? core.targetLabel(active) : active}</strong>
        {activeLevel.level !== 'supported' && <span className={`level-badge level-${activeLevel.level}`}>{activeLevel.badge}</span>}
        <span className="caret" aria-hidden="true">
          ▾
        </span>
      </button>
      {open && (
        <div
          ref={popRef}
          className="target-popover"
          role="menu"
          aria-label="Target and emulator selection"
          style={{ top: at.top, left: at.left }}
          onKeyDown={(e) => onMenuKey(e, popRef.current)}
        >
          <div className="menu-heading" role="presentation">
            Target and emulator
          </div>
          {list.map(rowButton)}
          {others.length > 0 && (
            <>
              <div className="menu-heading secondary" role="presentation">
                {list.length > 0 ? 'Add a machine' : 'Machines'}
              </div>
              {others.map(rowButton)}
            </>
          )}
        </div>
      )}
      {open && sub && subOwner && (
        <div
          ref={subRef}
          className="target-popover target-submenu"
          role="menu"
          aria-label={`${subOwner.label} emulators`}
          style={{ top: sub.top, left: sub.left, width: SUBMENU_WIDTH }}
          onMouseEnter={cancelClose}
          onMouseLeave={scheduleClose}
          onKeyDown={(e) => {
            if (e.key === 'ArrowLeft') {
              e.preventDefault();
              setSub(null);
              popRef.current?.querySelector<HTMLButtonElement>('[aria-expanded="true"]')?.focus();
              return;
            }
            onMenuKey(e, subRef.current);
          }}
        >
          <div className="menu-heading" role="presentation">
            {subOwner.label}
          </div>
          {scanning && <div className="menu-note">Finding emulators…</div>}
          <div role="group" aria-label={`${subOwner.label} emulator choice`}>
            {[{ id: '', label: 'Automatic', path: '' }, ...subEmulators].map((emu) => (
              <button
                key={emu.path || 'automatic'}
                type="button"
                role="menuitemradio"
                aria-checked={emu.path === '' ? !chosen : chosen === emu.path}
                className="target-row emulator-row"
                title={emu.path === '' ? 'Use the first matching emulator found' : emu.path}
                onClick={() => {
                  if (subOwner.id !== active) void project.setActiveTarget(subOwner.id);
                  chooseEmulator(store, core, subOwner.id, emu.path);
                  closeAll(true);
                }}
              >
                <span className="radio-dot" aria-hidden="true" />
                {emu.label}
              </button>
            ))}
          </div>
        </div>
      )}
    </div>
  );
}
