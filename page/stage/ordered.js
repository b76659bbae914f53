// Ordered dithering: each pixel compares itself with the threshold of its cell
// in an n × n Bayer matrix (n = 1 is plain rounding). All the arithmetic sits in
// the level table (see levels.js), so a pixel costs one lookup per channel.
//
// Pixels with alpha 0 are copied through unchanged; any other pixel keeps its
// alpha.

import { LUMA_R, LUMA_G, LUMA_B } from './palette.js';
import { bayerMatrix } from './bayer.js';
import { orderedLevelTable } from './levels.js';

/**
 * Tone palettes (gray, duo): dither the pixel's luma and write the level's colour.
 * @param {Uint8ClampedArray} src RGBA
 * @param {Uint8ClampedArray} dst RGBA, same size, 4-byte aligned
 * @param {number} width
 * @param {number} height
 * @param {Uint8Array} levelTable from orderedLevelTable
 * @param {number} n matrix size (1, 2, 4 or 8)
 * @param {Uint32Array} colourWords packed opaque colour of each level
 */
export function orderedTone(src, dst, width, height, levelTable, n, colourWords) {
  const dst32 = new Uint32Array(dst.buffer, dst.byteOffset, width * height);
  const mask = n - 1;
  let i = 0;
  for (let y = 0; y < height; y++) {
    const rowCell = (y & mask) * n;
    for (let x = 0; x < width; x++, i++) {
      const j = i << 2;
      const a = src[j + 3];
      if (a === 0) {
        dst32[i] = 0;
        dst[j] = src[j]; dst[j + 1] = src[j + 1]; dst[j + 2] = src[j + 2];
        continue;
      }
      const grey = (LUMA_R * src[j] + LUMA_G * src[j + 1] + LUMA_B * src[j + 2] + 128) >> 8;
      dst32[i] = colourWords[levelTable[((rowCell + (x & mask)) << 8) | grey]];
      if (a !== 255) dst[j + 3] = a;
    }
  }
}

/**
 * Full RGB: every channel is dithered on its own against the same threshold.
 * @param {Uint8ClampedArray} src
 * @param {Uint8ClampedArray} dst
 * @param {number} width
 * @param {number} height
 * @param {Uint8Array} valueTable like the level table but holding each level's 8-bit value
 * @param {number} n
 */
export function orderedRgb(src, dst, width, height, valueTable, n) {
  const mask = n - 1;
  let j = 0;
  for (let y = 0; y < height; y++) {
    const rowCell = (y & mask) * n;
    for (let x = 0; x < width; x++, j += 4) {
      const a = src[j + 3];
      if (a === 0) {
        dst[j] = src[j]; dst[j + 1] = src[j + 1]; dst[j + 2] = src[j + 2]; dst[j + 3] = 0;
        continue;
      }
      const t = (rowCell + (x & mask)) << 8;
      dst[j] = valueTable[t | src[j]];
      dst[j + 1] = valueTable[t | src[j + 1]];
      dst[j + 2] = valueTable[t | src[j + 2]];
      dst[j + 3] = a;
    }
  }
}

/**
 * The registry entry of the ordered method with an n × n matrix (n = 1: plain rounding).
 * @param {string} id  @param {string} label  @param {number} n
 */
export function orderedMethod(id, label, n) {
  const matrix = bayerMatrix(n);
  return Object.freeze({
    id,
    label,
    rgb(src, dst, width, height, levels, values) {
      const valueTable = orderedLevelTable(matrix, levels).map((k) => values[k]);
      orderedRgb(src, dst, width, height, valueTable, n);
    },
    tone(src, dst, width, height, levels, colourWords) {
      orderedTone(src, dst, width, height, orderedLevelTable(matrix, levels), n, colourWords);
    },
  });
}
