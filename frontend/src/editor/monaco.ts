// The code editor component, with only the features the studio uses: importing the whole
// package would carry every language Monaco knows into the executable.
import * as monaco from 'monaco-editor/editor/editor.api';
import 'monaco-editor/features/bracketMatching/register';
import 'monaco-editor/features/clipboard/register';
import 'monaco-editor/features/contextmenu/register';
import 'monaco-editor/features/cursorUndo/register';
import 'monaco-editor/features/gotoSymbol/register';
import 'monaco-editor/features/hover/register';
import 'monaco-editor/features/linesOperations/register';
import 'monaco-editor/features/multicursor/register';
import 'monaco-editor/features/parameterHints/register';
import 'monaco-editor/features/snippet/register';
import 'monaco-editor/features/suggest/register';
// The suggest feature's register module brings only inline completions; the list is this one.
import 'monaco-editor/editor/contrib/suggest/browser/suggestController';
import 'monaco-editor/features/wordHighlighter/register';
import 'monaco-editor/features/wordOperations/register';
import EditorWorker from 'monaco-editor/editor/editor.worker?worker';
import { MARROWBASIC_ALIASES, MARROWBASIC_EXTENSIONS } from '../language/marrowbasic';
import { VASM_ALIASES, VASM_EXTENSIONS } from '../language/vasm';

declare global {
  interface Window {
    MonacoEnvironment?: { getWorker(workerId: string, label: string): Worker };
  }
}

window.MonacoEnvironment = { getWorker: () => new EditorWorker() };

const LANGUAGES = [
  { id: 'marrowbasic', extensions: MARROWBASIC_EXTENSIONS, aliases: MARROWBASIC_ALIASES },
  { id: 'vasm', extensions: VASM_EXTENSIONS, aliases: VASM_ALIASES },
];
for (const language of LANGUAGES) {
  if (!monaco.languages.getLanguages().some((l) => l.id === language.id)) monaco.languages.register(language);
}

export { monaco };
