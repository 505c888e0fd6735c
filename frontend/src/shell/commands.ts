import { openFind } from '../editor/EditorArea';
import { PROJECT_FILTERS } from '../project/model';
import { workshopUndoKey } from '../workshops/common/undo';
import type { Studio } from './context';

/** File → Open file…: a project opens as a project, anything else as documents. */
export async function openFileCommand(studio: Studio): Promise<void> {
  const { platform, report, project, documents, dialogs } = studio;
  if (platform.kind !== 'desktop') {
    report('info', 'Open is available in the installed desktop application.');
    return;
  }
  const chosen = await dialogs.openFile('openSource', await studio.projectsFolder(), { title: 'Open file', filters: PROJECT_FILTERS });
  if (!chosen?.length) return;
  const manifest = chosen.find((p) => p.toLowerCase().endsWith('.marrow'));
  if (manifest) {
    await project.openWithGuard(manifest);
    return;
  }
  await documents.openTextFiles(chosen);
}

export { MOD } from './keys';

/**
 * The window-wide shortcuts. They listen in the capture phase, ahead of every dialog, field and
 * the code editor, and answer Command or Control alike on every platform, so one key always
 * means one thing wherever the focus is. Undo and redo go to the code editor, except from a
 * text field of the studio's own (a setting, a name, the find bar): there they undo the typing
 * in that field, since changing the code hidden behind a dialog would be a change nobody saw.
 */
/** A text input of the window itself; the code editor's hidden input is not one. */
function inOwnTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.closest('.monaco-editor')) return false;
  if (target instanceof HTMLTextAreaElement) return true;
  if (target instanceof HTMLInputElement) return !['checkbox', 'radio', 'button', 'range', 'color', 'submit'].includes(target.type);
  return target.isContentEditable;
}

export function installShortcuts(studio: Studio): () => void {
  const { documents, editor, store } = studio;
  const onKey = (e: KeyboardEvent) => {
    if (!(e.metaKey || e.ctrlKey) || e.altKey) return;
    const key = e.key.toLowerCase();
    const run = (action: () => unknown) => {
      e.preventDefault();
      e.stopPropagation();
      void action();
    };
    if (key === 's') run(() => documents.saveActiveDocument());
    else if (key === 'n') run(() => documents.newFile());
    else if (key === 'o') run(() => openFileCommand(studio));
    else if (key === 'w') run(() => store.get().activeDocumentId && documents.closeDocument(store.get().activeDocumentId!));
    else if (key === 'f') run(() => openFind(store, editor));
    else if (key === ',') run(() => store.set({ settingsOpen: true }));
    else if (key === 'b') run(() => studio.build.builder.build());
    else if (key === 'r') run(() => studio.build.builder.buildAndRun());
    else if (key === '=' || key === '+') run(() => documents.setCodeSize(store.get().codeSize + 1));
    else if (key === '-') run(() => documents.setCodeSize(store.get().codeSize - 1));
    else if (key === '0') run(() => documents.setCodeSize(14));
    else if (key === 'z' && !inOwnTextField(e.target)) run(() => (store.get().workshop ? workshopUndoKey(e.shiftKey) : e.shiftKey ? editor.redo() : editor.undo()));
  };
  window.addEventListener('keydown', onKey, true);
  return () => window.removeEventListener('keydown', onKey, true);
}
