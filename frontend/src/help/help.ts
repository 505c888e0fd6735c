import { reason, type OperationContext } from '../editor/context';
import type { HelpPage } from '../shell/state';
import { GUIDE_IMAGES, GUIDES, guideByName } from './guides';

/** A rendered page's inline content, as core's markdown parser answers it. */
export type Inline =
  | { type: 'text'; text: string }
  | { type: 'code'; text: string }
  | { type: 'link'; href: string; children: Inline[] }
  | { type: 'strong'; children: Inline[] }
  | { type: 'emphasis'; children: Inline[] }
  | { type: 'image'; alt: string; src: string };

export type Block =
  | { type: 'code'; language: string; text: string }
  | { type: 'heading'; level: number; id: string; children: Inline[] }
  | { type: 'table'; align: ('left' | 'center' | 'right' | null)[]; header: Inline[][]; rows: Inline[][][] }
  | { type: 'rule' }
  | { type: 'list'; ordered: boolean; start: number; items: Inline[][] }
  | { type: 'quote'; children: Inline[] }
  | { type: 'paragraph'; children: Inline[] };

export type HelpLink =
  | { kind: 'anchor'; id: string }
  | { kind: 'external'; url: string }
  | { kind: 'file'; path: string; fragment: string | null; id: string | null }
  | { kind: 'none' };

const LANGUAGE_HELP_IN_PREVIEW = 'Marrow Basic help is available in the desktop application.';

/**
 * The guides' page paths are resolved below this made-up folder, so a link that climbs out of
 * the guides loses it; no real folder has a control character for its name.
 */
const GUIDE_ROOT = '\u0001guides';

function isGuidePath(path: string): boolean {
  return GUIDES.some((g) => g.path === path);
}

/** The file name a help page is shown under: a guide by its whole name, a file by its last part. */
export function pageFileName(path: string): string {
  if (isGuidePath(path)) return path;
  const cut = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return path.slice(cut + 1);
}

/**
 * The help viewer's pages: the built-in guides and the compiler's language help, with a back
 * history and links that move between them. The pages live in the store (`helpPages`,
 * `helpIndex`, `helpShown`); a heading to scroll to waits in `pendingAnchor` until the page
 * that holds it is on screen.
 */
export class HelpPages {
  /** A heading id to bring into view once the current page has rendered. */
  pendingAnchor: string | null = null;
  private readonly anchorListeners = new Set<() => void>();

  constructor(private readonly ctx: OperationContext) {}

  /** The page as blocks, from core's markdown parser. */
  parse(text: string): Block[] {
    return this.ctx.core.call('helpParse', { text: text.replace(/\r\n/g, '\n') });
  }

  /** Shows `page` as the only help page. */
  private showOnly(page: HelpPage): void {
    this.pendingAnchor = null;
    this.ctx.store.set((s) => ({
      workshop: null,
      helpPages: [page],
      helpIndex: 0,
      helpShown: true,
      find: { ...s.find, open: false },
    }));
  }

  /** Help → one of the built-in guides, by its menu name ("Marrow Studio Guide"). */
  openGuide(name: string): void {
    const guide = guideByName(name);
    if (!guide) {
      this.ctx.report('error', `There is no guide called ${name}.`);
      return;
    }
    this.showOnly({ path: guide.path, content: guide.text });
    this.ctx.report('success', `Opened ${guide.name}.`);
  }

  /** Help → Marrow Basic Help: the help document of the configured compiler's installation. */
  async openLanguageHelp(): Promise<void> {
    const { platform, store, report } = this.ctx;
    if (platform.kind !== 'desktop') {
      report('error', `Could not open Marrow Basic Help: ${LANGUAGE_HELP_IN_PREVIEW}`);
      return;
    }
    try {
      const path = await platform.invoke<string>('open_marrow_basic_help', { compilerPath: store.get().settings.compilerPath ?? '' });
      const content = await platform.invoke<string>('read_source_file', { path });
      this.showOnly({ path, content });
      report('success', `Opened Marrow Basic Help: ${path}`);
    } catch (error) {
      report('error', `Could not open Marrow Basic Help: ${reason(error)}`);
    }
  }

  /** Closes help: every page goes, and the editor shows the active document again. */
  close(): void {
    this.pendingAnchor = null;
    this.ctx.store.set({ helpPages: [], helpIndex: -1, helpShown: false });
  }

  /** Back one page, while there is one. */
  back(): void {
    const { helpIndex } = this.ctx.store.get();
    if (helpIndex <= 0) return;
    this.pendingAnchor = null;
    this.ctx.store.set({ helpIndex: helpIndex - 1, helpShown: true });
  }

  /** Follows a link of the current page: a heading on it, the system browser, or another file. */
  async follow(href: string): Promise<void> {
    const { store, core, platform, report } = this.ctx;
    const { helpPages, helpIndex } = store.get();
    const current = helpPages[helpIndex];
    if (!current) return;
    const link = core.call<HelpLink>('helpLink', { href, pagePath: current.path });
    switch (link.kind) {
      case 'none':
        return;
      case 'anchor':
        this.scrollTo(link.id);
        return;
      case 'external':
        platform.openExternal(link.url);
        return;
      case 'file': {
        let page: HelpPage;
        if (isGuidePath(current.path)) {
          // A guide lives in the bundle, not on disk: its links lead to the other guides or nowhere.
          const path = this.insideGuides(href, current.path);
          const guide = path === null ? undefined : GUIDES.find((g) => g.path === path);
          if (!guide) {
            const shown = path ?? link.path;
            report('error', `Could not open help link ${shown}: ${path === null ? 'it leads outside the built-in guides.' : 'there is no built-in guide of that name.'}`);
            return;
          }
          page = { path: guide.path, content: guide.text };
        } else {
          try {
            if (platform.kind !== 'desktop') throw LANGUAGE_HELP_IN_PREVIEW;
            page = { path: link.path, content: await platform.invoke<string>('read_source_file', { path: link.path }) };
          } catch (error) {
            report('error', `Could not open help link ${link.path}: ${reason(error)}`);
            return;
          }
        }
        // The page that held the link may have moved on meanwhile; the new page follows the one shown now.
        const now = store.get();
        this.pendingAnchor = link.id;
        store.set({
          helpPages: [...now.helpPages.slice(0, now.helpIndex + 1), page],
          helpIndex: now.helpIndex + 1,
          helpShown: true,
        });
        this.notifyAnchor();
        return;
      }
    }
  }

  /**
   * Where a picture of the page at `pagePath` comes from: a guide's pictures travel with the
   * guides; pages read from disk show none, so a page cannot make the viewer read files.
   */
  imageSource(src: string, pagePath: string): string | null {
    if (!isGuidePath(pagePath)) return null;
    const path = this.insideGuides(src, pagePath);
    return path === null ? null : (GUIDE_IMAGES.get(path) ?? null);
  }

  /** A guide link's target as a path among the guides, or null when it leads out of them. */
  private insideGuides(href: string, guidePath: string): string | null {
    const link = this.ctx.core.call<HelpLink>('helpLink', { href, pagePath: `${GUIDE_ROOT}/${guidePath}` });
    return link.kind === 'file' && link.path.startsWith(`${GUIDE_ROOT}/`) ? link.path.slice(GUIDE_ROOT.length + 1) : null;
  }

  /** Brings a heading of the current page into view. */
  scrollTo(id: string): void {
    this.pendingAnchor = id;
    this.notifyAnchor();
  }

  /** The viewer listens here to scroll once the page it shows has the heading. */
  onAnchor(listener: () => void): () => void {
    this.anchorListeners.add(listener);
    return () => this.anchorListeners.delete(listener);
  }

  takeAnchor(): string | null {
    const id = this.pendingAnchor;
    this.pendingAnchor = null;
    return id;
  }

  private notifyAnchor(): void {
    this.anchorListeners.forEach((l) => l());
  }
}
