// cellColours() of ascii-art.js in WebAssembly (cell-colours.c, built into
// build/gen/cell-colours.wasm), with the same bytes out. The worker runs it for every picture
// (the reduced copy ASCII and EXTRACT read) and for every piece of art (its cells), faster than
// the script at both and most of all on the first call (`make bench-vazaz` measures them).
import { cellColours } from './ascii-art.js';
import { createWasmModule } from './wasm-module.js';

/** Past this many bytes of image the script's loop runs: copying such an image in would cost as much. */
const MAX_IMAGE_BYTES = 16 << 20;
/** A module whose memory grew past this is let go after the call, its memory with it. */
const KEEP_BYTES = 8 << 20;

/**
 * @param {BufferSource} wasmBytes the module's bytes
 * @returns {(image: {width: number, height: number, data: Uint8ClampedArray|Uint8Array}, cols: number, rows: number) => Uint8ClampedArray}
 *   cellColours() as ascii-art.js has it
 * @throws where the platform has no WebAssembly or the bytes are no such module
 */
export function createCellKernel(wasmBytes) {
  let exports;
  let memory;
  let heapBase;
  const wasm = createWasmModule(wasmBytes, {
    keepBytes: KEEP_BYTES,
    onInstance(e) {
      exports = e;
      memory = e.memory;
      heapBase = e.__heap_base.value;
    },
  });

  return function kernelCellColours(image, cols, rows) {
    const { width, height, data } = image;
    if (data.length > MAX_IMAGE_BYTES || !(cols >= 1 && rows >= 1)) return cellColours(image, cols, rows);
    let top = heapBase;
    const place = (n) => { top = Math.ceil(top / 8) * 8; const at = top; top += n; return at; };
    const pixels = place(data.length);
    const firstX = place((cols + 1) * 4);
    const sums = place(cols * 4 * 8);
    const out = place(cols * rows * 4);
    wasm.grow(top);
    // A view of the image's own type: between two types, set() converts byte by byte.
    new data.constructor(memory.buffer, pixels, data.length).set(data);
    exports.cell_colours(pixels, width, height, cols, rows, firstX, sums, out);
    const result = new Uint8ClampedArray(memory.buffer.slice(out, out + cols * rows * 4));
    wasm.release();
    return result;
  };
}
