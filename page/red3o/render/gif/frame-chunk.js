// Encodes one indexed frame as the GIF blocks that stand for it in the file:
// graphic control extension (delay, transparency, disposal), image descriptor,
// its own colour table when it has one, and the LZW-compressed indices.
// gifenc writes these blocks; the file around them is gif-file.js's.

import { GIFEncoder } from 'gifenc/dist/gifenc.esm.js';
import { tableBits } from './gif-file.js';

/**
 * @param {import('./index-frame.js').IndexedFrame} frame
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
  // The smallest LZW code size that holds every index keeps two-colour frames small.
  const bits = Math.max(2, tableBits(table ? table.length : globalSize));
  const gif = GIFEncoder({ auto: false, initialCapacity: Math.max(4096, (width * height) >> 2) });
  gif.writeFrame(frame.indices, width, height, {
    first: false,
    palette: table,
    delay: delayCs * 10,
    transparent: frame.transparentIndex >= 0,
    transparentIndex: frame.transparentIndex,
    colorDepth: bits,
    // Transparent areas must show the background, not the previous frame.
    dispose: frame.transparentIndex >= 0 ? 2 : 1,
  });
  return gif.bytes();
}
