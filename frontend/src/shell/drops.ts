import { useEffect, useRef, type RefObject } from 'react';
import { reason } from '../editor/context';
import type { ShellDrag } from '../platform';
import { routeDrop } from '../project/importer';
import type { Studio } from './context';
import { createStore, type Store } from './store';

/** The overlays a drag over the window shows. */
export interface DropOverlays {
  /** The window-wide overlay: a project, a tune over the SID Music Workshop, or a charset. */
  window: { title: string; text: string } | null;
  /** "Drop text files to open" over the code editor. */
  editor: boolean;
}

/**
 * A place in a screen that takes dropped files itself (a workshop's image import, say). It is
 * asked while the pointer is over its element; `over` shows or hides its own overlay.
 */
export interface DropZone {
  element: HTMLElement;
  accepts(paths: string[]): boolean;
  over?(inside: boolean): void;
  drop(paths: string[]): void | Promise<void>;
}

/** The SID Music Workshop's import of a dropped tune; it registers itself while on screen. */
export type TuneDrop = (name: string, bytes: Uint8Array) => void | Promise<void>;

const zones = new Set<DropZone>();
let tuneDrop: TuneDrop | null = null;

export function registerDropZone(zone: DropZone): () => void {
  zones.add(zone);
  return () => zones.delete(zone);
}

export function registerTuneDrop(handler: TuneDrop): () => void {
  tuneDrop = handler;
  return () => {
    if (tuneDrop === handler) tuneDrop = null;
  };
}

/** Keeps a drop zone on an element while the component is on screen. */
export function useDropZone(ref: RefObject<HTMLElement | null>, zone: Omit<DropZone, 'element'>): void {
  const latest = useRef(zone);
  latest.current = zone;
  useEffect(() => {
    const element = ref.current;
    if (!element) return;
    return registerDropZone({
      element,
      accepts: (paths) => latest.current.accepts(paths),
      over: (inside) => latest.current.over?.(inside),
      drop: (paths) => latest.current.drop(paths),
    });
  }, [ref]);
}

/** Pictures a workshop's image import takes. */
export const isImagePath = (path: string) => /\.(png|gif|jpe?g|bmp|webp)$/i.test(path);

export const dropOverlays: Store<DropOverlays> = createStore<DropOverlays>({ window: null, editor: false });

const nameOf = (path: string) => path.slice(Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\')) + 1);

interface Candidates {
  project: number | null;
  tune: number | null;
  charset: number | null;
}

/** What lies under a point of the page, in CSS pixels. */
function under(x: number, y: number) {
  const el = document.elementFromPoint(x, y);
  const zone = el ? [...zones].find((z) => z.element.contains(el)) : undefined;
  return {
    sid: Boolean(el?.closest('[data-drop-target="sid-music"]')),
    editor: Boolean(el?.closest('.editor-area')),
    zone,
  };
}

/**
 * Takes the shell's file drags: shows the overlays while the pointer moves, and on a drop hands
 * the files to the SID Music Workshop, a workshop's own drop zone, or the drop routing.
 */
export function installDrops(studio: Studio): void {
  let candidates: Candidates = { project: null, tune: null, charset: null };
  let paths: string[] = [];
  let zone: DropZone | undefined;
  const clear = () => {
    zone?.over?.(false);
    zone = undefined;
    dropOverlays.set({ window: null, editor: false });
  };
  const show = (sid: boolean, editor: boolean) => {
    if (candidates.project !== null) {
      dropOverlays.set({
        window: { title: 'Drop to open project', text: `${nameOf(paths[candidates.project])} replaces the project that is open` },
        editor: false,
      });
      return;
    }
    let overlay: DropOverlays['window'] = null;
    if (candidates.tune !== null && sid)
      overlay = {
        title: 'Drop to import a tune',
        text: `${nameOf(paths[candidates.tune])} opens in the SID Music Workshop · MIDI, GoatTracker .sng or .sid`,
      };
    else if (candidates.charset !== null)
      overlay = {
        title: 'Drop to import a charset',
        text: `${nameOf(paths[candidates.charset])} opens in the Charset/Tile Editor · .c64charset.json, .atari8charset.json or .64c`,
      };
    dropOverlays.set({ window: overlay, editor: editor && !sid });
  };

  studio.platform.onDrag((drag: ShellDrag) => {
    const ratio = window.devicePixelRatio || 1;
    const at = under(drag.x / ratio, drag.y / ratio);
    if (drag.phase === 'leave') {
      clear();
      return;
    }
    if (drag.phase === 'enter') {
      paths = drag.paths.map((p) => p.path);
      candidates = studio.core.call<Candidates>('dragCandidates', { paths });
    }
    if (drag.phase === 'enter' || drag.phase === 'over') {
      const taker = at.zone?.accepts(paths) ? at.zone : undefined;
      if (taker !== zone) {
        zone?.over?.(false);
        taker?.over?.(true);
        zone = taker;
      }
      show(at.sid, at.editor);
      return;
    }
    // The drop.
    const taker = zone;
    clear();
    const unreadable = drag.paths.filter((p) => !p.utf8);
    for (const p of unreadable)
      studio.report('error', `Could not import ${nameOf(p.path)}: its path is not valid UTF-8, so the studio cannot read it.`);
    const dropped = drag.paths.filter((p) => p.utf8).map((p) => p.path);
    if (dropped.length === 0 && unreadable.length) return;
    const found = studio.core.call<Candidates>('dragCandidates', { paths: dropped });
    void (async () => {
      if (found.project === null && found.tune !== null && at.sid && tuneDrop) {
        const tune = dropped[found.tune];
        const name = nameOf(tune);
        try {
          const bytes = Uint8Array.from(await studio.platform.invoke<number[]>('read_binary_file', { path: tune }));
          studio.report('info', `Importing ${name} into the SID Music Workshop.`);
          await tuneDrop(name, bytes);
        } catch (error) {
          studio.report('error', `Could not read ${name}: ${reason(error)}`);
        }
        return;
      }
      if (found.project === null && taker && taker.accepts(dropped)) {
        await taker.drop(dropped);
        return;
      }
      await routeDrop(studio, dropped);
    })();
  });
}
