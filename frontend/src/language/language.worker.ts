// The language analysis runs here, on its own core.wasm instance, so a long request on a big
// project never holds up typing.
import { loadCore } from '../core';
import { RequestQueue, type WorkerRequest } from './protocol';

const core = loadCore();
const queue = new RequestQueue(
  async (name, args) => (await core).call(name, args),
  (answer) => postMessage(answer),
);

self.onmessage = (event: MessageEvent<WorkerRequest>) => queue.push(event.data);
