// Unit tests run without the page's boot script; they take core.wasm from the build's output in
// its place, compiled once per test file.
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';

globalThis.marrowCoreWasm = readFile(join(import.meta.dirname, '../core/generated/core.wasm')).then((bytes) => WebAssembly.compile(bytes));
