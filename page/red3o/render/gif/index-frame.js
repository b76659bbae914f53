// Turns one RGBA frame into GIF colour indices.
//
// GIF keeps one bit of alpha: a pixel whose alpha is below ALPHA_CUTOFF becomes
// the transparent index, any other pixel is opaque. Frames that left the stage
// carry only the stage's own colours, so the normal path looks every pixel up
// in that exact table. Only when a frame holds more than a GIF table can take
// (Full RGB at high LEVELS, or the CRT bake) is it quantised, per frame:
//
//   1. the frame's opaque pixels are binned on a 5-6-5 bit RGB histogram and
//      reduced by pairwise nearest-neighbour clustering (PnnQuant, gifenc's
//      `quantize`) to 256 colours, 255 when the frame has transparent pixels;
//   2. every pixel takes the nearest of those colours by Euclidean RGB
//      distance (gifenc's `applyPalette`, memoised per 5-6-5 bin);
//   3. nothing is dithered again: the stage has already dithered the frame,
//      and a second pattern would fight the first.

import { quantize, applyPalette } from 'gifenc/dist/gifenc.esm.js';
import { ColourIndex, packRgb } from './colour-index.js';

export const ALPHA_CUTOFF = 128;
export const MAX_COLOURS = 256;

/**
 * @typedef {object} IndexedFrame
 * @property {Uint8Array} indices      one colour index per pixel
 * @property {Array<[number, number, number]> | null} colours
 *   the frame's own colour table, or null when it uses the given global table
 * @property {number} transparentIndex index of the transparent colour, -1 for none
 * @property {'palette'|'exact'|'quantised'} method how the indices were found
 * @property {number} strays pixels that were not in the global table and took its nearest colour
 */

/**
 * Indexes a frame against a table known in advance (the stage's palette),
 * writing that table exactly. A pixel that is not in it (none is, after the
 * stage) takes its nearest colour rather than failing the whole render.
 * Frames on their way into a file take the same lookup inside the LZW loop
 * (palette-lzw.js); this form is for when the indices themselves are wanted.
 * @param {Uint8Array|Uint8ClampedArray} data RGBA
 * @param {ColourIndex} table
 * @param {number} transparentIndex -1 when the GIF has no transparency
 * @returns {IndexedFrame}
 */
export function indexWithPalette(data, table, transparentIndex) {
  const pixels = data.length >> 2;
  const indices = new Uint8Array(pixels);
  const transparent = transparentIndex >= 0;
  // Whole pixels as words, remembered in a small hash keyed by the word: a
  // dithered frame alternates between a few colours, so nearly every pixel is
  // answered by one load and one compare that always agrees, which keeps the
  // loop free of the branch mispredictions a dither pattern would cause.
  const words = pixelWords(data);
  const { keys, values } = clearedWordCache();
  let strays = 0;
  for (let p = 0; p < pixels; p++) {
    const word = words[p] | 0;
    const slot = Math.imul(word, 0x9e3779b1) >>> WORD_HASH_SHIFT; // wordSlot, inline
    if (keys[slot] === word) { indices[p] = values[slot]; continue; }
    const j = p << 2;
    let index;
    if (transparent && data[j + 3] < ALPHA_CUTOFF) {
      index = transparentIndex;
    } else {
      index = table.get(packRgb(data[j], data[j + 1], data[j + 2]));
      if (index < 0) { // not remembered, so every stray pixel is counted
        indices[p] = nearestIndex(table.colours, data[j], data[j + 1], data[j + 2]);
        strays++;
        continue;
      }
    }
    // Only words that fully decide the index may be remembered: a pixel's
    // alpha decides transparency, so the whole word (alpha included) is the key.
    keys[slot] = word;
    values[slot] = index;
    indices[p] = index;
  }
  return { indices, colours: null, transparentIndex, method: 'palette', strays };
}

const WORD_HASH_BITS = 10;
export const WORD_HASH_SHIFT = 32 - WORD_HASH_BITS;
const WORD_KEYS = new Int32Array(1 << WORD_HASH_BITS);
const WORD_INDICES = new Uint8Array(1 << WORD_HASH_BITS);
const wordSlot = (word) => Math.imul(word, 0x9e3779b1) >>> WORD_HASH_SHIFT;
// An empty slot holds a word that hashes to another slot, so no pixel can ever
// match a slot that was not filled for it.
const EMPTY_KEYS = new Int32Array(1 << WORD_HASH_BITS).fill(1);
for (let other = 2; wordSlot(1) === wordSlot(EMPTY_KEYS[wordSlot(1)]); other++) EMPTY_KEYS[wordSlot(1)] = other;

/**
 * The pixel-word cache, emptied: slot `Math.imul(word, 0x9e3779b1) >>> WORD_HASH_SHIFT`
 * remembers one whole RGBA word and its index. Shared by every frame in this worker.
 */
export function clearedWordCache() {
  WORD_KEYS.set(EMPTY_KEYS);
  return { keys: WORD_KEYS, values: WORD_INDICES };
}

/** RGBA bytes as one word per pixel, without a copy when the bytes are aligned. */
export function pixelWords(data) {
  const pixels = data.length >> 2;
  return data.byteOffset % 4 === 0 ? new Uint32Array(data.buffer, data.byteOffset, pixels) : new Uint32Array(data.slice().buffer);
}

/**
 * Indexes a frame with a colour table of its own: its exact colours when they
 * fit into one GIF table, otherwise the quantised table described above.
 * @param {Uint8Array|Uint8ClampedArray} data RGBA
 * @param {boolean} transparent whether low-alpha pixels become GIF transparency
 * @returns {IndexedFrame}
 */
export function indexOwnColours(data, transparent) {
  return indexExact(data, transparent) ?? indexQuantised(data, transparent);
}

function indexExact(data, transparent) {
  const pixels = data.length >> 2;
  const indices = new Uint8Array(pixels);
  const table = new ColourIndex();
  let seenTransparent = false;
  let lastRgb = -1;
  let lastIndex = 0;
  for (let p = 0, j = 0; p < pixels; p++, j += 4) {
    if (transparent && data[j + 3] < ALPHA_CUTOFF) { seenTransparent = true; continue; }
    const rgb = packRgb(data[j], data[j + 1], data[j + 2]);
    if (rgb !== lastRgb) {
      const index = table.add(rgb);
      if (index < 0) return null;
      lastRgb = rgb;
      lastIndex = index;
    }
    indices[p] = lastIndex;
  }
  if (seenTransparent && table.size >= MAX_COLOURS) return null;
  const colours = table.colours;
  const transparentIndex = seenTransparent ? colours.length : -1;
  if (seenTransparent) {
    colours.push([0, 0, 0]);
    fillTransparent(data, indices, transparentIndex);
  }
  return { indices, colours: padTable(colours), transparentIndex, method: 'exact', strays: 0 };
}

function indexQuantised(data, transparent) {
  const pixels = data.length >> 2;
  // gifenc reads the pixels as 32-bit words from offset 0 of the buffer.
  const rgba = data.byteOffset === 0 && data.buffer.byteLength === data.length ? data : data.slice();
  let opaque = rgba;
  let transparentCount = 0;
  if (transparent) {
    for (let j = 3; j < rgba.length; j += 4) if (rgba[j] < ALPHA_CUTOFF) transparentCount++;
    // Transparent pixels hold whatever RGB they came with; they must not claim table entries.
    if (transparentCount > 0) opaque = opaquePixels(rgba, pixels - transparentCount);
  }
  const colours = transparentCount > 0
    ? quantize(opaque, MAX_COLOURS - 1, { format: 'rgb565' })
    : quantize(opaque, MAX_COLOURS, { format: 'rgb565' });
  const palette = colours.map(([r, g, b]) => [r, g, b]);
  if (palette.length === 0) palette.push([0, 0, 0]);
  const indices = applyPalette(rgba, palette, 'rgb565');
  let transparentIndex = -1;
  if (transparentCount > 0) {
    transparentIndex = palette.length;
    palette.push([0, 0, 0]);
    fillTransparent(rgba, indices, transparentIndex);
  }
  return { indices, colours: padTable(palette), transparentIndex, method: 'quantised', strays: 0 };
}

function opaquePixels(rgba, count) {
  const out = new Uint8Array(Math.max(count, 1) * 4);
  for (let j = 0, k = 0; j < rgba.length; j += 4) {
    if (rgba[j + 3] < ALPHA_CUTOFF) continue;
    out[k] = rgba[j]; out[k + 1] = rgba[j + 1]; out[k + 2] = rgba[j + 2]; out[k + 3] = 255;
    k += 4;
  }
  return out;
}

function fillTransparent(data, indices, transparentIndex) {
  for (let p = 0, j = 3; p < indices.length; p++, j += 4) if (data[j] < ALPHA_CUTOFF) indices[p] = transparentIndex;
}

/** A GIF colour table holds at least two entries. */
function padTable(colours) {
  while (colours.length < 2) colours.push([0, 0, 0]);
  return colours;
}

export function nearestIndex(colours, r, g, b) {
  let best = 0;
  let bestDistance = Infinity;
  for (let i = 0; i < colours.length; i++) {
    const [cr, cg, cb] = colours[i];
    const d = (cr - r) ** 2 + (cg - g) ** 2 + (cb - b) ** 2;
    if (d < bestDistance) { bestDistance = d; best = i; }
  }
  return best;
}
