import { dropOverlays } from './drops';
import { useStore } from './store';
import './drops.css';

/** The window-wide overlay of a file drag (a project, a tune over the SID Music Workshop, a charset). */
export function WindowDropOverlay() {
  const overlay = useStore(dropOverlays, (s) => s.window);
  if (!overlay) return null;
  return (
    <div className="drop-overlay window-drop-overlay" role="status" aria-live="polite">
      <div className="drop-overlay-card">
        <strong>{overlay.title}</strong>
        <span>{overlay.text}</span>
      </div>
    </div>
  );
}

/** "Drop text files to open" over the code editor. */
export function EditorDropOverlay() {
  const shown = useStore(dropOverlays, (s) => s.editor);
  if (!shown) return null;
  return (
    <div className="drop-overlay editor-drop-overlay" role="status" aria-live="polite">
      <div className="drop-overlay-card">
        <strong>Drop text files to open</strong>
        <span>Text files such as .mbs, .mbi, or .asm</span>
      </div>
    </div>
  );
}
