// Encodes one indexed frame as the GIF blocks that stand for it in the file:
// graphic control extension (delay, transparency, disposal), image descriptor,
// its own colour table when it has one, and the LZW-compressed indices.

import { tableBits } from './gif-file.js';
import { lzwEncode } from './lzw.js';

/** Disposal methods of the graphic control extension. */
const KEEP = 1;
const RESTORE_BACKGROUND = 2;

/** The smallest LZW code size that holds every index keeps two-colour frames small. */
export const lzwCodeSize = (tableBitCount) => Math.max(2, tableBitCount);

/**
 * @param {import('./index-frame.js').IndexedFrame | {lzw: Uint8Array, colours: null, transparentIndex: number}} frame
 *   indices to compress, or the frame's LZW data already compressed (for a frame of `lzwCodeSize(tableBits(globalSize))`)
 * @param {object} o
 * @param {number} o.width
 * @param {number} o.height
 * @param {number} o.delayCs frame delay in hundredths of a second
 * @param {number} o.globalSize colours in the global table (used when the frame has none of its own)
 * @returns {Uint8Array}
 */
export function encodeFrameChunk(frame, { width, height, delayCs, globalSize }) {
  const table = frame.colours;
  if (!table && !(globalSize >= 1)) throw new Error('gif: frame has no colour table and the file has no global one');
  const bits = tableBits(table ? table.length : globalSize);
  let data = frame.lzw;
  if (!data) {
    if (frame.indices.length !== width * height) throw new RangeError(`gif: ${frame.indices.length} indices for a ${width} × ${height} frame`);
    data = lzwEncode(frame.indices, lzwCodeSize(bits));
  }

  const transparent = frame.transparentIndex >= 0;
  const head = [];
  // Transparent areas must show the background, not the previous frame.
  const disposal = transparent ? RESTORE_BACKGROUND : KEEP;
  head.push(0x21, 0xf9, 4, (disposal << 2) | (transparent ? 1 : 0), delayCs & 255, (delayCs >> 8) & 255, transparent ? frame.transparentIndex : 0, 0);
  head.push(0x2c, 0, 0, 0, 0, width & 255, width >> 8, height & 255, height >> 8);
  if (table) {
    head.push(0x80 | (bits - 1));
    for (let i = 0; i < 1 << bits; i++) {
      const c = table[i] || [0, 0, 0];
      head.push(c[0], c[1], c[2]);
    }
  } else {
    head.push(0);
  }
  const out = new Uint8Array(head.length + data.length);
  out.set(head, 0);
  out.set(data, head.length);
  return out;
}
