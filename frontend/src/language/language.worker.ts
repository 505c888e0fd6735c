// The language analysis runs here, on its own core.wasm instance, so a long request on a big
// project never holds up typing. The instance's language session keeps the texts and their
// analyses between requests, so a request carries only what changed.
// The window hands over its compiled core.wasm with the first message; requests sent before it
// wait for it.
import { loadCore, provideCoreWasm } from '../core';
import { RequestQueue, type WorkerRequest } from './protocol';

let handOver: (wasm: WebAssembly.Module) => void = () => {};
provideCoreWasm(new Promise((resolve) => (handOver = resolve)));
const core = loadCore();
const queue = new RequestQueue(
  async (name, args) => (await core).languageCall(name, args),
  (answer) => postMessage(answer),
);

self.onmessage = (event: MessageEvent<WorkerRequest | { wasm: WebAssembly.Module }>) => {
  if ('wasm' in event.data) handOver(event.data.wasm);
  else queue.push(event.data);
};
