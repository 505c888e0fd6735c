import createCoreModule, { type CoreModule } from './generated/core.js';

/** Starts an instance of core from its compiled module, which a window and its workers share. */
export function instantiateCore(compiled: WebAssembly.Module): Promise<CoreModule> {
  return createCoreModule({
    instantiateWasm(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void) {
      WebAssembly.instantiate(compiled, imports).then((instance) => receive(instance, compiled));
      return {};
    },
  });
}
