import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it } from 'vitest';
import { WorkshopFrame, type WorkshopFrameProps } from './WorkshopFrame';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLDivElement;
afterEach(() => {
  act(() => root?.unmount());
  root = null;
  host?.remove();
});

function mount(extra: Partial<WorkshopFrameProps> = {}) {
  const events: string[] = [];
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  const props: WorkshopFrameProps = {
    title: 'Charset Editor',
    fileLabel: 'Unsaved charset',
    machineLine: 'Asset editor · Commodore 64',
    actions: [
      { label: 'New Charset', onClick: () => events.push('new') },
      { label: 'Save', onClick: () => events.push('save'), shortcut: { key: 'e', shift: true } },
      { label: 'Export charset include', onClick: () => events.push('export'), disabled: true, shortcut: { key: 'x' } },
    ],
    undo: { undo: () => events.push('undo'), redo: () => events.push('redo'), canUndo: true, canRedo: false },
    onBack: () => events.push('back'),
    status: { text: 'Loaded glyphs.64c', label: 'Charset status' },
    drop: { wording: 'Drop a .64c file to open it', onDrop: (files) => events.push(`drop ${files.map((f) => f.name).join()}`) },
    left: <input aria-label="Glyph name" />,
    centre: <p>grid</p>,
    ...extra,
  };
  act(() => root!.render(<WorkshopFrame {...props} />));
  const section = host.querySelector('section')!;
  const buttons = () => [...host.querySelectorAll('[role="toolbar"] button')].map((b) => b.getAttribute('aria-label') ?? b.textContent);
  const drag = (type: string, files: File[] = []) =>
    act(() => {
      const e = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(e, 'dataTransfer', { value: { types: ['Files'], files } });
      section.dispatchEvent(e);
    });
  const key = (target: Element, init: KeyboardEventInit) => act(() => void target.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, ...init })));
  return { events, section, buttons, drag, key };
}

describe('the workshop frame', () => {
  it('shows the header and a toolbar that ends with undo, redo and Back to code', () => {
    const f = mount();
    expect(f.section.getAttribute('aria-label')).toBe('Charset Editor');
    expect(host.querySelector('.workshop-machine')!.textContent).toBe('Asset editor · Commodore 64');
    expect(host.querySelector('h1')!.textContent).toBe('Charset Editor');
    expect(host.querySelector('.workshop-subtitle')!.textContent).toBe('Unsaved charset');
    expect(f.buttons()).toEqual(['New Charset', 'Save', 'Export charset include', 'Undo', 'Redo', 'Back to code']);
    const redo = host.querySelector<HTMLButtonElement>('[aria-label="Redo"]')!;
    expect(redo.disabled).toBe(true);
    expect(host.querySelector('[aria-label="Undo"]')!.getAttribute('title')).toMatch(/^Undo \((Ctrl\+|⌘)Z\)$/);
    expect(host.querySelector('[title*="Shift+E"]')!.textContent).toBe('Save');
    const status = host.querySelector('[role="status"]')!;
    expect([status.getAttribute('aria-label'), status.textContent]).toEqual(['Charset status', 'Loaded glyphs.64c']);
    act(() => host.querySelector<HTMLButtonElement>('.workshop-back')!.click());
    expect(f.events).toEqual(['back']);
  });

  it('runs an action from its key, but not from a text field nor when the action is disabled', () => {
    const f = mount();
    f.key(f.section, { key: 'E', shiftKey: true });
    f.key(host.querySelector('input')!, { key: 'E', shiftKey: true });
    f.key(f.section, { key: 'x' });
    f.key(f.section, { key: 'e' });
    expect(f.events).toEqual(['save']);
  });

  it('shows its drop wording while files are dragged over it and hands them over on drop', () => {
    const f = mount();
    const overlay = () => host.querySelector('.workshop-drop')?.textContent ?? null;
    expect(overlay()).toBeNull();
    f.drag('dragenter');
    f.drag('dragenter'); // into a child
    expect(overlay()).toBe('Drop a .64c file to open it');
    f.drag('dragleave');
    expect(overlay()).toBe('Drop a .64c file to open it');
    f.drag('dragleave');
    expect(overlay()).toBeNull();
    f.drag('dragenter');
    f.drag('drop', [new File(['x'], 'glyphs.64c')]);
    expect(overlay()).toBeNull();
    expect(f.events).toEqual(['drop glyphs.64c']);
  });

  it('puts the status line in the right panel, before the note, when there is one', () => {
    mount({ right: <p className="preview">preview</p>, rightNote: <p className="note">note</p> });
    const panel = host.querySelector('.workshop-panel.right')!;
    expect([...panel.children].map((c) => c.className)).toEqual(['preview', 'workshop-status', 'note']);
  });
});
