// The reduced JPEG decoder's loops in WebAssembly (jpeg-entropy.c, built into
// build/gen/jpeg-entropy.wasm): the scans' data unstuffed and decoded, and the planes turned into
// RGBA, in place of entropyData(), decodeUnits() and output() in jpeg-reduced.js, with the same
// results to the last bit. A script engine runs those loops at its best only after several
// pictures, and reads bits 32 at a time; the module is compiled before it runs and reads them
// 64 at a time, so the first picture decodes fast as well (`make bench-vazaz` measures both).
import { GROUP } from './jpeg-reduced.js';
import { createWasmModule } from './wasm-module.js';

/** Zeros after a scan's data: more than one unit can read past its end (10 blocks × 64 × 31 bits). */
const TAIL = 4096;
const MAX_BLOCKS = 16;
const MAX_SLOTS = 4;
const SCAN_WORDS = 8 + 2 * MAX_BLOCKS + MAX_SLOTS * 16;
const FAILURES = { [-1]: 'jpeg: bad Huffman code', [-2]: 'jpeg: bad DC difference' };
/** Room for one scan's tables: two Huffman tables (three lookups of 4 KB and a little) and the weights per component. */
const TABLES_BYTES = 4 * (2 * (3 * 4096 + 512) + 4 * 1024);
/** A module whose memory grew past this for a large picture is let go after it, its memory with it. */
const KEEP_BYTES = 32 << 20;

/**
 * The weights by zigzag position, then the same three times more, once for each group of the
 * coefficients that make up a quarter's samples (0 outside it): the kernel keeps the three sums
 * apart without looking the group up.
 */
function groupWeights(weight) {
  const out = new Float64Array(4 * 128);
  out.set(weight);
  for (let z = 0; z < 128; z++) if (GROUP[z] >= 1 && GROUP[z] <= 3) out[GROUP[z] * 128 + z] = weight[z];
  return out;
}

/**
 * @param {BufferSource} wasmBytes the module's bytes
 * @throws where the platform has no WebAssembly or the bytes are no such module
 */
export function createJpegKernel(wasmBytes) {
  let exports;
  let memory;
  let heapBase;
  const wasm = createWasmModule(wasmBytes, {
    keepBytes: KEEP_BYTES,
    onInstance(e) {
      exports = e;
      memory = e.memory;
      heapBase = e.__heap_base.value;
      new Uint8Array(memory.buffer, exports.group_table(), 128).set(GROUP);
    },
  });

  // One picture at a time: its file, its planes, then the room one scan needs, laid out anew for
  // each picture and for each scan from `scratch` on.
  let file = 0;
  let fileLength = 0;
  let scratch = 0;

  return {
    /** The module's memory now, in bytes. */
    get memoryBytes() { return memory.buffer.byteLength; },

    /**
     * Takes a picture's file in and lays out its planes, filled with mid-grey.
     * @param {Uint8Array} bytes
     * @param {number[]} planeLengths samples per component
     * @param {number} outBytes the RGBA's size, from the frame header
     * @returns {Float32Array[]} the planes (views of the module's memory, good until the next picture)
     */
    start(bytes, planeLengths, outBytes) {
      wasm.release();
      let top = heapBase;
      const place = (n) => { top = Math.ceil(top / 8) * 8; const at = top; top += n; return at; };
      file = place(bytes.length);
      fileLength = bytes.length;
      const planes = planeLengths.map((n) => place(n * 4));
      scratch = top;
      // A scan's data, its restarts (no more than its units: see decodeScan), its tables; or the
      // RGBA after its descriptor.
      const units = Math.max(...planeLengths);
      const need = scratch + Math.max(bytes.length + TAIL + 4 * (units + 2) + 64 + SCAN_WORDS * 4 + TABLES_BYTES, 128 + outBytes) + 64;
      wasm.grow(need);
      new Uint8Array(memory.buffer, file, bytes.length).set(bytes);
      return planes.map((at, i) => new Float32Array(memory.buffer, at, planeLengths[i]).fill(128));
    },

    /**
     * Decodes the scan whose data starts at `start` of the file into the planes (see decodeScan()
     * in jpeg-reduced.js for `scan`). Returns where the file goes on; throws on a damaged file.
     */
    decodeScan(start, scan, total, interval) {
      // The descriptor's tables are this long (see Scan in jpeg-entropy.c): a scan past them is
      // refused before the loops see it.
      if (scan.blockSlot.length > MAX_BLOCKS || scan.comps.length > MAX_SLOTS) throw new Error('jpeg: too many blocks per MCU');
      let top = scratch;
      const place = (n) => { top = Math.ceil(top / 8) * 8; const at = top; top += n; return at; };
      const remaining = fileLength - start;
      // The data goes in backwards, down from `end` (see Scan in jpeg-entropy.c), the padding
      // below it.
      const end = place(remaining + TAIL) + remaining + TAIL;
      // One segment per restart interval: more markers than that go unused, as in the script.
      const capacity = Math.ceil(total / interval) + 1;
      const restarts = place(4 * capacity);
      const info = place(12);
      const descriptor = place(SCAN_WORDS * 4);
      exports.unstuff(file + start, remaining, end, restarts, capacity, info);
      const [length, restartCount, next] = new Int32Array(memory.buffer, info, 3);
      new Uint8Array(memory.buffer, end - length - TAIL, TAIL).fill(0);
      const heap = memory.buffer;
      const copy = (array) => { const at = place(array.byteLength); new array.constructor(heap, at, array.length).set(array); return at; };
      const words = new Int32Array(heap, descriptor, SCAN_WORDS);
      words.set([end, length, 0, 0, 0, scan.unitsX, scan.blockSlot.length, scan.quarter ? 1 : 0]);
      words.set(scan.blockSlot, 8);
      words.set(scan.blockOffset, 24);
      scan.comps.forEach((sc, i) => words.set([
        copy(sc.dc.fast), copy(sc.dc.maxCode), copy(sc.dc.valPtr), copy(sc.dc.symbols), sc.dc.symbols.length,
        copy(sc.ac.ac), copy(sc.ac.fast), copy(sc.ac.maxCode), copy(sc.ac.valPtr), copy(sc.ac.symbols), sc.ac.symbols.length,
        copy(groupWeights(sc.weight)), sc.c.plane.byteOffset, sc.c.stride, sc.unitW, sc.unitH,
      ], 40 + i * 16));
      const starts = new Int32Array(heap, restarts, restartCount);
      // A scan cut short keeps what came before the cut.
      for (let n = 0, segment = 0; n < total && segment < restartCount; n += interval, segment++) {
        words[2] = starts[segment];
        words[3] = n;
        words[4] = Math.min(total, n + interval);
        const result = exports.decode_units(descriptor);
        if (result < 0) throw new Error(FAILURES[result]);
      }
      return start + next;
    },

    /**
     * The planes as RGBA (see output() in jpeg-reduced.js).
     * @param {'grey'|'ycc'|'rgb'} mode
     */
    output(frame, width, height, mode) {
      const d = [width, height, { grey: 0, ycc: 1, rgb: 2 }[mode], frame.hMax, frame.vMax];
      for (const c of frame.components) d.push(c.plane.byteOffset, c.stride, c.h, c.v);
      const descriptor = scratch;
      const out = scratch + 128;
      new Int32Array(memory.buffer, descriptor, d.length).set(d);
      exports.convert(descriptor, out);
      const rgba = new Uint8ClampedArray(memory.buffer.slice(out, out + width * height * 4));
      wasm.release();
      return rgba;
    },
  };
}
