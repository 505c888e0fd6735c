// The Emscripten glue built from core/ (copied with core.wasm to ./generated/ by the build).
declare module '*/generated/core.js' {
  export interface CoreModule {
    _marrow_core_call(name: number, args: number): number;
    _marrow_language_call(name: number, args: number): number;
    _marrow_core_free(ptr: number): void;
    _marrow_sprite_image_to_frame(rgba: number, size: number, width: number, height: number, multicolor: number, out: number): number;
    _marrow_machine_picture_to_frame(machine: number, sprite: number, rgba: number, size: number, width: number, height: number, out: number, capacity: number): number;
    _marrow_sid_render_slice(id: number, samples: number, out: number, capacity: number, done: number): number;
    _marrow_sound_render_wav(soundJson: number, size: number, failed: number): number;
    _marrow_music_mix_wav(id: number, size: number): number;
    _marrow_tilemap_put_cells(session: number, pairs: number, count: number): number;
    _marrow_tilemap_put_layer(session: number, layer: number, cells: number, count: number): number;
    _marrow_tilemap_layer(session: number, layer: number, out: number, capacity: number): number;
    _marrow_tilemap_put_nes_tiles(session: number, pixels: number, count: number): number;
    _malloc(size: number): number;
    HEAPU8: Uint8Array;
    HEAP16: Int16Array;
    HEAP32: Int32Array;
    _free(ptr: number): void;
    UTF8ToString(ptr: number): string;
    stringToUTF8(text: string, ptr: number, maxBytes: number): void;
    lengthBytesUTF8(text: string): number;
  }
  export interface CoreModuleOptions {
    /**
     * Starts the instance from the given imports instead of fetching core.wasm; `receive` takes
     * the instance once it is ready.
     */
    instantiateWasm?(imports: WebAssembly.Imports, receive: (instance: WebAssembly.Instance, module: WebAssembly.Module) => void): object;
  }
  const createCoreModule: (options?: CoreModuleOptions) => Promise<CoreModule>;
  export default createCoreModule;
}
