import { recordStep, redoStep, undoStep, type History } from '../common/undo';
import type { Shape, ShapeGlyph, ShapeRules, ShapeSet } from './rules';

/**
 * The Portable Shapes Editor's state and edits, as pure functions. Every change of the shapes
 * (a stroke, a tool, bytes, a name, adding or removing a shape) is one undo step.
 */

export type ShapeTool = 'draw' | 'erase';

export interface ShapeEditor {
  set: ShapeSet;
  selected: number;
  tool: ShapeTool;
  history: History<Shape[]>;
  status: string;
}

export function startShapes(set: ShapeSet, status: string): ShapeEditor {
  return { set, selected: 0, tool: 'draw', history: { past: [], future: [] }, status };
}

function withShapes(e: ShapeEditor, shapes: Shape[], status: string, selected = e.selected): ShapeEditor {
  return { ...e, history: recordStep(e.history, e.set.shapes), set: { ...e.set, shapes }, selected: Math.min(selected, shapes.length - 1), status };
}

function withGlyph(e: ShapeEditor, glyph: ShapeGlyph, status: string): ShapeEditor {
  return withShapes(e, e.set.shapes.map((s, i) => (i === e.selected ? { ...s, glyph } : s)), status);
}

export function strokeShape(e: ShapeEditor, glyph: ShapeGlyph): ShapeEditor {
  return withGlyph(e, glyph, e.status);
}

export function clearShape(e: ShapeEditor): ShapeEditor {
  return withGlyph(e, Array.from({ length: 8 }, () => new Array<number>(8).fill(0)), 'Cleared the shape');
}

export function invertShape(e: ShapeEditor, rules: ShapeRules): ShapeEditor {
  return withGlyph(e, rules.invert(e.set.shapes[e.selected].glyph), 'Inverted the shape');
}

export function addShape(e: ShapeEditor, rules: ShapeRules): ShapeEditor {
  const shapes = [...e.set.shapes, rules.newShape(e.set.shapes.length + 1)];
  return withShapes(e, shapes, 'Added a shape', shapes.length - 1);
}

export function removeShape(e: ShapeEditor): ShapeEditor {
  if (e.set.shapes.length <= 1) return { ...e, status: 'A set needs at least one shape' };
  return withShapes(e, e.set.shapes.filter((_, i) => i !== e.selected), 'Removed a shape');
}

export function renameShape(e: ShapeEditor, name: string): ShapeEditor {
  if (name === e.set.shapes[e.selected].name) return e;
  return withShapes(e, e.set.shapes.map((s, i) => (i === e.selected ? { ...s, name } : s)), e.status);
}

export const SHAPE_BYTES_REFUSAL = 'Enter up to eight byte values, separated by commas or spaces';

export function applyShapeBytes(e: ShapeEditor, rules: ShapeRules, text: string): ShapeEditor {
  const glyph = rules.parseBytes(text);
  if (!glyph) return { ...e, status: SHAPE_BYTES_REFUSAL };
  return withGlyph(e, glyph, 'Applied bytes to the shape');
}

export function undoShapes(e: ShapeEditor): ShapeEditor {
  const done = undoStep(e.history, e.set.shapes);
  return done ? { ...e, history: done.history, set: { ...e.set, shapes: done.state }, selected: Math.min(e.selected, done.state.length - 1) } : e;
}

export function redoShapes(e: ShapeEditor): ShapeEditor {
  const done = redoStep(e.history, e.set.shapes);
  return done ? { ...e, history: done.history, set: { ...e.set, shapes: done.state }, selected: Math.min(e.selected, done.state.length - 1) } : e;
}
