// The language analysis runs here, on its own core.wasm instance, so a long request on a big
// project never holds up typing. The instance's language session keeps the texts and their
// analyses between requests, so a request carries only what changed.
import { loadCore } from '../core';
import { RequestQueue, type WorkerRequest } from './protocol';

const core = loadCore();
const queue = new RequestQueue(
  async (name, args) => (await core).languageCall(name, args),
  (answer) => postMessage(answer),
);

self.onmessage = (event: MessageEvent<WorkerRequest>) => queue.push(event.data);
