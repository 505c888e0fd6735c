// The language requests of language_bench.cpp timed in core.wasm under node, so the native
// and WebAssembly figures can be read side by side: the same generated project (a 20,000-line
// source with 500 procedures including 40 files), each request as JSON text copied into the
// module, the answer copied out and parsed. "every text" sends all texts through the stateless
// door; "unchanged" and "edited" go through the module's language session as the worker does,
// naming the resident texts by id, and for "edited" sending a one-character edit of the big
// source (typing), which core applies and analyses again.
// Usage: node bench/language_wasm.mjs [build/wasm/wasm]
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const dir = resolve(process.argv[2] ?? 'build/wasm/wasm');
// The glue is built for the browser bundle; under node it looks for CommonJS names.
globalThis.__dirname = dir;
globalThis.require = createRequire(import.meta.url);
const { default: createCoreModule } = await import(pathToFileURL(resolve(dir, 'core.js')).href);
const module = await createCoreModule({ wasmBinary: readFileSync(resolve(dir, 'core.wasm')) });

function call(name, args, door = module._marrow_core_call) {
  const text = JSON.stringify(args);
  const toHeap = (s) => {
    const size = module.lengthBytesUTF8(s) + 1;
    const ptr = module._malloc(size);
    module.stringToUTF8(s, ptr, size);
    return ptr;
  };
  const namePtr = toHeap(name);
  const argsPtr = toHeap(text);
  const out = door(namePtr, argsPtr);
  module._free(namePtr);
  module._free(argsPtr);
  const answer = JSON.parse(module.UTF8ToString(out));
  module._marrow_core_free(out);
  if (!answer.ok) throw new Error(`${name}: ${answer.error}`);
  return answer.value;
}

const LINES = 20000, PROCEDURES = 500, INCLUDES = 40;
const source = (relative, content) => {
  const path = `/bench/${relative}`;
  const name = relative.slice(relative.lastIndexOf('/') + 1);
  return { id: `file:${path}`, name, content,
    modelPath: `marrowstudio://source/${encodeURIComponent(`file:${path}`)}/${name}`, path, relativePath: relative };
};

const lines = [];
const add = (s) => lines.push(s);
add('@OPTION TARGET c64');
for (let k = 0; k < INCLUDES; k++) add(`@INCLUDE "lib/part${k}.mbi"`);
add('@INCLUDE "hw/{target}.mbi"');
add('CONST SCREEN = $0400');
add('DIM score AS WORD');
const body = Math.floor((LINES - lines.length - 2) / PROCEDURES) - 2;
let declarationLine = 0;
for (let n = 0; n < PROCEDURES; n++) {
  add(`/* procedure ${n} */ PROC Step${n}(x AS U8, y AS U8)`);
  for (let b = 0; b < body; b++) {
    switch (b % 6) {
      case 0: add(`  DIM t${b} AS U8 ' scratch`); break;
      case 1: add(`  IF x > ${b} THEN PRINT "step ${n}"`); break;
      case 2: add(`  Step${(n * 7 + b) % PROCEDURES}(x, y)`); break;
      case 3: add(`  POKE SCREEN + y, PartProc${b % INCLUDES}_1(x)`); break;
      case 4: add('  score = score + 1 : REM count'); break;
      default: add('  FOR i = 0 TO 10 : NEXT i');
    }
  }
  add('ENDPROC');
  if (n === PROCEDURES / 2) declarationLine = lines.length - body - 1;
}
const paddingLine = lines.length + 1;
while (lines.length < LINES - 1) add("' padding");
const completionLine = lines.length + 1;
add('  Ste');
const main = source('src/main.mbs', lines.join('\n') + '\n');
const includes = [];
for (let k = 0; k < INCLUDES; k++) {
  let inc = `' part ${k}\n`;
  for (let f = 0; f < 10; f++) {
    inc += `@EXPORT FUNCTION PartProc${k}_${f}(a AS U8) AS U8\n  RETURN a + 1\nENDFUNCTION\n`;
    inc += `@EXPORT CONST PART${k}_${f} = ${f}\n`;
  }
  includes.push(source(`src/lib/part${k}.mbi`, inc));
}
includes.push(source('src/hw/c64.mbi', 'PROC HwInit\nCONST BORDER = $D020\n'));
const request = (lineNumber, column) => ({ current: main, open: [], project: includes,
  includeValues: { target: 'c64' }, lineNumber, column });

const session = (name, args) => call(name, args, module._marrow_language_call);
const ids = (args) => {
  const out = { ...args };
  for (const key of ['current', 'source']) if (out[key]) out[key] = { id: out[key].id };
  if (out.project) out.project = out.project.map((s) => ({ id: s.id }));
  return out;
};
// One character of the padding line changed, alternating, so each request changes the text.
const paddingAt = lines.slice(0, paddingLine - 1).reduce((n, l) => n + l.length + 1, 0) + 2;
const edited = (args, k) => {
  const out = ids(args);
  const key = out.current ? 'current' : 'source';
  out[key] = { id: main.id, edit: { start: paddingAt, end: paddingAt + 1, text: k % 2 ? 'P' : 'p' } };
  return out;
};

const cases = [
  ['outline plus symbols', 'languageAnalyse', { source: main }],
  ['procedure picker', 'languageProcedurePicker', { source: main }],
  ['completion', 'languageComplete', request(completionLine, 6)],
  ['find usages (F12)', 'languageGoTo', request(declarationLine, 30)],
  ['signature help', 'languageSignature', request(declarationLine + 3, 14)],
];
const time = (run) => {
  for (let i = 0; i < 3; i++) run(i);
  const times = [];
  for (let i = 0; i < 30; i++) {
    const t0 = performance.now();
    run(i + 3);
    times.push(performance.now() - t0);
  }
  times.sort((a, b) => a - b);
  return `median ${times[15].toFixed(1).padStart(5)} ms, best ${times[0].toFixed(1).padStart(5)} ms`;
};
console.log(`core.wasm under node ${process.version}`);
for (const [label, name, args] of cases) {
  session(name, args);
  console.log(`${label.padEnd(22)} every text: ${time(() => call(name, args))} | unchanged: ${time(() => session(name, ids(args)))} | edited: ${time((k) => session(name, edited(args, k)))}`);
}
