import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { reason } from '../../editor/context';
import { useStudio } from '../../shell/context';
import { Modal } from '../../shell/Modal';
import { ExportDialogFrame, type ExportWording } from '../common/ExportDialogFrame';
import { GridCanvas } from '../common/GridCanvas';
import { useKeptAutoSave } from '../common/keptSave';
import type { IncludeExport, WorkshopOperations } from '../common/operations';
import { useUndoKeys } from '../common/undo';
import { WorkshopFrame, type WorkshopAction } from '../common/WorkshopFrame';
import '../charset/charset.css';
import {
  addShape,
  applyShapeBytes,
  clearShape,
  invertShape,
  redoShapes,
  removeShape,
  renameShape,
  startShapes,
  strokeShape,
  undoShapes,
  type ShapeEditor,
  type ShapeTool,
} from './editor';
import { shapeRules, type ShapeGlyph, type ShapeRole, type ShapeRules, type ShapeSet } from './rules';
import { useHeldAsset } from '../common/heldAsset';
import { FormEnd } from '../common/FormEnd';

export const SHAPES_WORKSHOP = 'shapes';
const LIT = '#E8E8E8';
const CLEAR = '#1B1F2A';

function drawShape(canvas: HTMLCanvasElement | null, glyph: ShapeGlyph, scale: number) {
  const g = canvas?.getContext('2d');
  if (!g) return;
  glyph.forEach((row, r) =>
    row.forEach((v, c) => {
      g.fillStyle = v ? LIT : CLEAR;
      g.fillRect(c * scale, r * scale, scale, scale);
    }),
  );
}

function ShapeThumb({ glyph, scale, label }: { glyph: ShapeGlyph; scale: number; label?: string }) {
  const ref = useRef<HTMLCanvasElement>(null);
  useEffect(() => drawShape(ref.current, glyph, scale), [glyph, scale]);
  return <canvas ref={ref} width={8 * scale} height={8 * scale} className="shape-thumb" role={label ? 'img' : undefined} aria-label={label} aria-hidden={label ? undefined : true} />;
}

export function shapesIncludeExport(ops: WorkshopOperations): IncludeExport {
  return {
    kind: 'shapes',
    target: 'portable',
    normalise: (name) => ops.rules.includeName(name, 'traversal'),
    refusal: 'Portable shapes include names must stay inside src/.',
    what: 'portable shapes include',
    failureWhat: 'portable shapes include',
  };
}

const SHAPES_EXPORT_WORDING: ExportWording = {
  eyebrow: 'Portable Shapes Editor',
  title: 'Export shapes include',
  intro: "Write this shape set to a .mbi include in the project's src folder.",
  nameNote: 'Every shape becomes CONST <SYMBOL>[7] AS U8 = %…END% of eight rows. The include is machine-neutral, so it is safe to import from any target\'s per-machine code.',
  existingLabel: 'Choose existing shapes include',
  existingLoading: 'Loading existing includes…',
  existingNone: 'No existing shapes includes',
  existingChoose: 'Select an existing .mbi file…',
  safeLoading: 'Loading existing includes…',
  safeSome: (n) => `${n} generated include(s) can be replaced. Anything hand-written is refused.`,
  safeNone: 'No generated includes in src/ yet. A new one will be created.',
  loadFailure: (error) => `Could not list the existing includes: ${error}`,
  submit: 'Export .mbi',
};

function NewShapeSetDialog({ ops, rules, onClose, onCreated }: { ops: WorkshopOperations; rules: ShapeRules; onClose(): void; onCreated(set: ShapeSet, path: string, fileName: string): void }) {
  const [name, setName] = useState('art.shapes.json');
  const [role, setRole] = useState<ShapeRole>('sprites');
  const [error, setError] = useState('');
  const submit = async (e: React.FormEvent) => {
    e.preventDefault();
    const typed = name.trim();
    if (!typed) return setError('Enter a shape set name.');
    if (/[/\\]/.test(typed)) return setError('Shape set names cannot contain folder separators.');
    const fileName = /\.shapes\.json$/i.test(typed) ? typed : /\.json$/i.test(typed) ? `${typed.slice(0, -5)}.shapes.json` : `${typed}.shapes.json`;
    // The file records "tiles" when its name says so; the editor starts with the role chosen here.
    const fileRole: ShapeRole = /tile/i.test(typed) ? 'tiles' : 'sprites';
    const created = await ops.createAsset({
      typedName: fileName,
      folder: 'shapes',
      suffix: '.shapes.json',
      list: 'shapes',
      text: rules.write(rules.newSet(fileRole)),
      wording: {
        noProject: 'Create or open a project before creating a shape set.',
        separator: 'Shape set names cannot contain folder separators.',
        success: 'Created new shape set',
        failure: 'Could not create shape set',
      },
    });
    if (!created) return;
    onCreated(rules.newSet(role), created.path, fileName);
    onClose();
  };
  return (
    <Modal eyebrow="Portable Shapes Editor" title="New Shape Set" closeLabel="Cancel" onCancel={onClose}>
      <p className="modal-text">Create and save a blank set in the current project.</p>
      <form className="workshop-form" onSubmit={(e) => void submit(e)}>
        <label>
          File name
          <input type="text" value={name} onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
        <label>
          Used for
          <select value={role} onChange={(e) => setRole(e.target.value as ShapeRole)}>
            <option value="sprites">Sprites</option>
            <option value="tiles">Tiles and glyphs</option>
          </select>
        </label>
        <p className="workshop-note">Only decides the folder the file is saved in and how the editor words itself; the bytes are the same either way.</p>
        <FormEnd error={error} onClose={onClose} submit="Create" />
      </form>
    </Modal>
  );
}

/** The Portable Shapes Editor: named 8 × 8 one-bit pictures for every target. */
export function ShapesWorkshop() {
  const studio = useStudio();
  const ops = studio.workshops;
  const rules = useMemo(() => shapeRules(studio.core), [studio.core]);
  const [editor, setEditor] = useState<ShapeEditor>(() => startShapes(rules.newSet('sprites'), 'Blank shape'));
  const [currentPath, setCurrentPath] = useState<string | null>(null);
  // The unsaved set's symbols come from the New dialog's file name.
  const [unsavedName, setUnsavedName] = useState('art.shapes.json');
  const [newOpen, setNewOpen] = useState(false);
  const [exportOpen, setExportOpen] = useState(false);
  const [byteText, setByteText] = useState<string | null>(null);
  const mounted = useRef(true);
  useHeldAsset(ops, currentPath, setCurrentPath, 'The deleted shape set was closed in the Portable Shapes Editor.');
  const s = editor.set;
  const shape = s.shapes[editor.selected];
  const fileName = currentPath ? ops.fileName(currentPath) : unsavedName;
  const set = (f: (e: ShapeEditor) => ShapeEditor) => setEditor((e) => f(e));
  const status = (text: string) => setEditor((e) => ({ ...e, status: text }));
  useUndoKeys({ undo: () => set(undoShapes), redo: () => set(redoShapes) });

  // Unsaved edits are kept as they are made, so a studio that is killed can offer them back.
  const { keeper, saver } = useKeptAutoSave({
    kind: SHAPES_WORKSHOP,
    machine: null,
    value: s,
    serialise: rules.write,
    keep: ops.keeping,
    ops,
    write: (path, text) => ops.saveAsset({ currentPath: path, defaultRelative: '', dialogKey: 'saveShapes', extensions: [], list: 'shapes', label: 'shape set', text, silent: true }),
    status,
    failure: 'Could not save shape set',
    mounted,
  });

  const load = useCallback(
    (loaded: ShapeSet, path: string | null, message: string) => {
      setEditor(startShapes(loaded, message));
      setCurrentPath(path);
      let saved: string | null = null;
      try {
        saved = path ? rules.write(loaded) : null;
      } catch {
        saved = null;
      }
      saver.opened(path, saved);
      keeper.opened(path, saved);
    },
    [rules, saver, keeper],
  );

  useEffect(() => {
    const back = ops.pendingRecovered;
    ops.pendingRecovered = null;
    if (back) {
      // Recovered work is unsaved: no auto-save writes it before the user saves.
      let recovered = rules.newSet('sprites');
      try {
        if (back.text !== null) recovered = rules.read(back.text);
      } catch {
        // The recovery has checked that it reads; a blank set is the safe fallback all the same.
      }
      setEditor(startShapes(recovered, back.message));
      setCurrentPath(back.path);
      saver.opened(back.path, null);
      keeper.opened(back.path, back.text === null ? rules.write(recovered) : null, back.text !== null);
      return;
    }
    const asset = ops.pendingAsset;
    ops.pendingAsset = null;
    if (!asset) return;
    try {
      const loaded = rules.read(asset.text);
      load(loaded, asset.path, `Editing ${loaded.shapes.length} portable shape(s)`);
    } catch (error) {
      status(`Could not load shape set: ${reason(error)}`);
    }
    // Opening happens once, when the screen mounts.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [ops, rules, load, saver, keeper]);

  let symbols: string[] = [];
  try {
    symbols = rules.symbols(s, fileName);
  } catch {
    symbols = [];
  }
  const bytes = useMemo(() => rules.byteText(shape.glyph), [rules, shape.glyph]);

  const save = async () => {
    let text: string;
    try {
      text = rules.write(s);
    } catch (error) {
      ops.report('error', `Could not save shape set: ${reason(error)}`);
      status(`Could not save shape set: ${reason(error)}`);
      return;
    }
    if (!ops.desktop) {
      ops.download(fileName, text);
      status('Portable shapes project downloaded');
      return;
    }
    const first = ops.rules.firstSave('shapes');
    const path = await saver.save(text, () =>
      ops.saveAsset({
        currentPath,
        defaultRelative: currentPath ? first.path : `shapes/${unsavedName}`,
        dialogKey: first.dialogKey,
        extensions: ['c64sprite.json', 'json', 'bin'],
        list: 'shapes',
        label: 'shape set',
        text,
      }),
    );
    if (!path) return;
    keeper.saved(path, text);
    setCurrentPath(path);
    status(`Saved ${ops.fileName(path)}`);
  };

  const tiles = s.role === 'tiles';
  const tools: { tool: ShapeTool; label: string }[] = [
    { tool: 'draw', label: 'Draw' },
    { tool: 'erase', label: 'Erase' },
  ];
  const actions: WorkshopAction[] = [
    ...(ops.desktop ? [{ label: 'New Shape Set', onClick: () => setNewOpen(true), disabled: !ops.manifestPath }] : []),
    { label: 'Save shape set', onClick: () => void save(), shortcut: { key: 's', mod: true } },
    { label: 'Export shapes include', onClick: () => setExportOpen(true), shortcut: { key: 'e', mod: true } },
  ];

  const left = (
    <section className="workshop-section" aria-labelledby="shapes-list-h">
      <h2 id="shapes-list-h">{tiles ? 'Tiles and glyphs' : 'Sprites'}</h2>
      <ul className="shapes-list" aria-labelledby="shapes-list-h">
        {s.shapes.map((sh, i) => (
          <li key={i}>
            <button type="button" aria-pressed={i === editor.selected} className="shapes-item" onClick={() => set((e) => ({ ...e, selected: i }))}>
              <ShapeThumb glyph={sh.glyph} scale={3} />
              <span>{sh.name}</span>
            </button>
          </li>
        ))}
      </ul>
      <div className="charset-buttons">
        <button type="button" onClick={() => set((e) => addShape(e, rules))}>
          Add shape
        </button>
        <button type="button" onClick={() => set(removeShape)}>
          Remove
        </button>
      </div>
    </section>
  );
  const centre = (
    <div className="charset-centre">
      <label className="shapes-name">
        Shape name
        <input type="text" value={shape.name} onChange={(e) => { const name = e.target.value; set((ed) => renameShape(ed, name)); }} />
      </label>
      <GridCanvas
        cells={shape.glyph}
        cellWidth={32}
        cellHeight={32}
        colour={(v) => (v ? LIT : CLEAR)}
        tool={editor.tool}
        value={editor.tool === 'erase' ? 0 : 1}
        apply={rules.grid.apply}
        onStroke={(cells) => set((e) => strokeShape(e, cells))}
        label={`${shape.name} grid`}
        className="charset-grid"
      />
      <p className="workshop-note">The exported symbol is {symbols[editor.selected] ?? '—'}</p>
    </div>
  );
  const right = (
    <>
      <section className="workshop-section" aria-labelledby="shapes-tools-h">
        <h2 id="shapes-tools-h">Tools</h2>
        <div className="charset-buttons" role="group" aria-labelledby="shapes-tools-h">
          {tools.map((t) => (
            <button key={t.tool} type="button" aria-pressed={editor.tool === t.tool} onClick={() => set((e) => ({ ...e, tool: t.tool }))}>
              {t.label}
            </button>
          ))}
          <button type="button" onClick={() => set(clearShape)}>
            Clear shape
          </button>
          <button type="button" onClick={() => set((e) => invertShape(e, rules))}>
            Invert shape
          </button>
        </div>
      </section>
      <section className="workshop-section" aria-labelledby="shapes-preview-h">
        <h2 id="shapes-preview-h">Preview</h2>
        <div className="charset-preview-box">
          <ShapeThumb glyph={shape.glyph} scale={4} label={`Preview of ${shape.name}`} />
        </div>
      </section>
      <section className="workshop-section" aria-labelledby="shapes-bytes-h">
        <h2 id="shapes-bytes-h">Byte data</h2>
        <textarea
          className="charset-bytes"
          aria-labelledby="shapes-bytes-h"
          rows={2}
          value={byteText ?? bytes}
          onChange={(e) => setByteText(e.target.value)}
          onBlur={() => {
            if (byteText === null) return;
            const typed = byteText;
            setByteText(null);
            if (typed !== bytes) set((e) => applyShapeBytes(e, rules, typed));
          }}
        />
        <p className="workshop-note">Enter eight decimal or hexadecimal byte values, separated by commas or spaces, then leave the field to apply them to the current shape.</p>
      </section>
    </>
  );

  return (
    <WorkshopFrame
      title="Portable Shapes Editor"
      className="shapes-workshop"
      fileLabel={currentPath ? ops.fileName(currentPath) : 'Unsaved shape set'}
      machineLine="Asset editor · every target"
      description="Named 8 × 8 one-bit pictures: the bytes TILE_DEFINE and SPRITE_DATA_8X8 read on every target."
      actions={actions}
      undo={{ undo: () => set(undoShapes), redo: () => set(redoShapes), canUndo: editor.history.past.length > 0, canRedo: editor.history.future.length > 0 }}
      onBack={() => ops.closeWorkshop()}
      status={{ text: editor.status, label: 'Shapes status' }}
      left={left}
      leftWidth={{ min: 180, max: 360, initial: 220, label: 'Resize the shape list' }}
      centre={centre}
      right={right}
    >
      {newOpen && (
        <NewShapeSetDialog
          ops={ops}
          rules={rules}
          onClose={() => setNewOpen(false)}
          onCreated={(created, _path, name) => {
            // A blank set for the chosen role, which the next save writes to the new file.
            setEditor(startShapes(created, 'New portable shape set'));
            setUnsavedName(name);
            setCurrentPath(_path);
            saver.opened(_path, null);
            keeper.opened(_path, null);
          }}
        />
      )}
      {exportOpen && (
        <ExportDialogFrame
          ops={ops}
          wording={SHAPES_EXPORT_WORDING}
          kind="shapes"
          include={shapesIncludeExport(ops)}
          defaultName={rules.defaultIncludeName(fileName)}
          checkName={(name) => {
            const path = ops.rules.includeName(name, 'traversal');
            if (!path) throw new Error('Enter a valid include name without folder traversal.');
            return path;
          }}
          build={async () => rules.include(s, fileName)}
          onClose={() => setExportOpen(false)}
          onExported={(name) => status(`Exported ${name}`)}
        />
      )}
    </WorkshopFrame>
  );
}
