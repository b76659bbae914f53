// Floyd–Steinberg error diffusion. Rows run top to bottom, each left to right.
// Every pixel takes the nearest level; the error (value before minus value
// after) goes to the neighbours not yet visited:
//
//              pixel   7/16
//      3/16    5/16    1/16
//
// Errors are carried in two float rows (double precision: V8 then does no
// conversion on every read and write), the current one and the next, each
// padded with one cell on both sides: the weights that would fall outside the
// image land in the padding and are dropped, so the loop needs no edge tests
// and never reads outside the image.
//
// A pixel with alpha 0 is copied through; it is not quantised, and the error
// that reached it is dropped rather than pushed on.

import { LUMA_R, LUMA_G, LUMA_B } from './palette.js';

const RIGHT = 7 / 16;
const BELOW_LEFT = 3 / 16;
const BELOW = 5 / 16;
const BELOW_RIGHT = 1 / 16;

/**
 * Tone palettes (gray, duo): diffuse the error of the pixel's luma.
 * @param {Uint8ClampedArray} src RGBA
 * @param {Uint8ClampedArray} dst RGBA, same size, 4-byte aligned
 * @param {number} width
 * @param {number} height
 * @param {number} levels
 * @param {Uint32Array} colourWords packed opaque colour of each level
 */
export function floydTone(src, dst, width, height, levels, colourWords) {
  const dst32 = new Uint32Array(dst.buffer, dst.byteOffset, width * height);
  const top = levels - 1;
  const toLevel = top / 255;
  const step = 255 / top;
  let errRow = new Float64Array(width + 2);
  let errNext = new Float64Array(width + 2);
  let i = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++, i++) {
      const j = i << 2;
      const a = src[j + 3];
      if (a === 0) {
        dst32[i] = 0;
        dst[j] = src[j]; dst[j + 1] = src[j + 1]; dst[j + 2] = src[j + 2];
        continue;
      }
      const e = x + 1; // this pixel's cell in the padded rows
      const value = ((LUMA_R * src[j] + LUMA_G * src[j + 1] + LUMA_B * src[j + 2] + 128) >> 8) + errRow[e];
      let k = (value * toLevel + 0.5) | 0;
      if (k < 0) k = 0; else if (k > top) k = top;
      const err = value - k * step;
      errRow[e + 1] += err * RIGHT;
      errNext[e - 1] += err * BELOW_LEFT;
      errNext[e] += err * BELOW;
      errNext[e + 1] += err * BELOW_RIGHT;
      dst32[i] = colourWords[k];
      if (a !== 255) dst[j + 3] = a;
    }
    const done = errRow;
    errRow = errNext;
    errNext = done;
    errNext.fill(0);
  }
}

/**
 * Full RGB: the three channels diffuse their errors independently.
 * @param {Uint8ClampedArray} src
 * @param {Uint8ClampedArray} dst
 * @param {number} width
 * @param {number} height
 * @param {number} levels
 * @param {Uint8Array} values 8-bit value of each level
 */
export function floydRgb(src, dst, width, height, levels, values) {
  const top = levels - 1;
  const toLevel = top / 255;
  const step = 255 / top;
  const rowLength = (width + 2) * 3;
  let errRow = new Float64Array(rowLength);
  let errNext = new Float64Array(rowLength);
  let j = 0;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++, j += 4) {
      const a = src[j + 3];
      if (a === 0) {
        dst[j] = src[j]; dst[j + 1] = src[j + 1]; dst[j + 2] = src[j + 2]; dst[j + 3] = 0;
        continue;
      }
      const e = (x + 1) * 3;
      for (let c = 0; c < 3; c++) {
        const value = src[j + c] + errRow[e + c];
        let k = (value * toLevel + 0.5) | 0;
        if (k < 0) k = 0; else if (k > top) k = top;
        const err = value - k * step;
        errRow[e + 3 + c] += err * RIGHT;
        errNext[e - 3 + c] += err * BELOW_LEFT;
        errNext[e + c] += err * BELOW;
        errNext[e + 3 + c] += err * BELOW_RIGHT;
        dst[j + c] = values[k];
      }
      dst[j + 3] = a;
    }
    const done = errRow;
    errRow = errNext;
    errNext = done;
    errNext.fill(0);
  }
}

/** The registry entry: both passes already take the levels as they are. */
export const floydMethod = Object.freeze({ id: 'floyd', label: 'Floyd–Steinberg', rgb: floydRgb, tone: floydTone });
