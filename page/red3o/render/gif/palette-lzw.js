// Colour lookup and LZW in one pass, for frames written against a table known
// in advance (the stage's palette). Each pixel word is mapped to its index
// through the same word cache `indexWithPalette` uses and fed straight into
// the LZW string table, so no index array is written and read back. The bytes
// are exactly those of `lzwEncode(indexWithPalette(...).indices, minCodeSize)`;
// see lzw.js for the table layout and index-frame.js for the lookup rules.
//
// As in lzw.js, the pixel loop calls nothing on its common paths and writes
// its codes inline.

import { MAX_BITS, MAX_CODES, checkMinCodeSize, lzwScratch } from './lzw.js';
import { ALPHA_CUTOFF, WORD_HASH_SHIFT, clearedWordCache, pixelWords, nearestIndex } from './index-frame.js';
import { packRgb } from './colour-index.js';

/**
 * @param {Uint8Array|Uint8ClampedArray} data RGBA
 * @param {import('./colour-index.js').ColourIndex} table the known colours (transparent slot left out)
 * @param {number} transparentIndex -1 when the GIF has no transparency
 * @param {number} minCodeSize 2–8, large enough for every index of the table and the transparent slot
 * @returns {{lzw: Uint8Array, strays: number}} the LZW data (code size byte, sub-blocks, terminator)
 *   and how many pixels were not in the table and took its nearest colour
 */
export function lzwEncodeWithPalette(data, table, transparentIndex, minCodeSize) {
  checkMinCodeSize(minCodeSize);
  const alphabet = 1 << minCodeSize;
  if (table.size > alphabet || transparentIndex >= alphabet) throw new RangeError(`lzw: ${table.size} colours do not fit a code size of ${minCodeSize}`);
  const clearCode = alphabet;
  const endCode = alphabet + 1;
  const length = data.length >> 2;
  const { dict, buf, filled } = lzwScratch(alphabet, length);
  const words = pixelWords(data);
  const { keys, values } = clearedWordCache();
  let strays = 0;

  let pos = 0;
  buf[pos++] = minCodeSize;
  let blockStart = pos++;
  const firstBits = minCodeSize + 1;
  let nBits = firstBits;
  let maxCode = (1 << nBits) - 1;
  const firstCode = clearCode + 2;
  let next = firstCode;

  let acc = clearCode;
  let accBits = nBits;

  let prefix = 0;
  if (length > 0) {
    prefix = lookUp(data, 0, table, transparentIndex);
    if (prefix < 0) { prefix = ~prefix; strays++; }
  }
  for (let p = 1; p < length; p++) {
    const word = words[p] | 0;
    const wordSlot = Math.imul(word, 0x9e3779b1) >>> WORD_HASH_SHIFT;
    let c;
    if (keys[wordSlot] === word) {
      c = values[wordSlot];
    } else {
      c = lookUp(data, p << 2, table, transparentIndex);
      if (c < 0) { c = ~c; strays++; } // not remembered, so every stray pixel is counted
      else { keys[wordSlot] = word; values[wordSlot] = c; }
    }
    const slot = (prefix << minCodeSize) | c;
    const entry = dict[slot];
    if (entry !== 0) { prefix = entry; continue; }

    acc |= prefix << accBits;
    accBits += nBits;
    while (accBits >= 8) {
      buf[pos++] = acc & 255;
      acc >>>= 8;
      accBits -= 8;
      if (pos - blockStart === 256) { buf[blockStart] = 255; blockStart = pos++; }
    }
    if (next > maxCode && nBits < MAX_BITS) { nBits++; maxCode = nBits === MAX_BITS ? MAX_CODES : (1 << nBits) - 1; }
    prefix = c;
    if (next < MAX_CODES) { filled[next - firstCode] = slot; dict[slot] = next++; continue; }

    acc |= clearCode << accBits;
    accBits += nBits;
    while (accBits >= 8) {
      buf[pos++] = acc & 255;
      acc >>>= 8;
      accBits -= 8;
      if (pos - blockStart === 256) { buf[blockStart] = 255; blockStart = pos++; }
    }
    for (let k = next - firstCode - 1; k >= 0; k--) dict[filled[k]] = 0;
    next = firstCode;
    nBits = firstBits;
    maxCode = (1 << nBits) - 1;
  }

  for (let k = length > 0 ? 0 : 1; k < 2; k++) {
    const code = k === 0 ? prefix : endCode;
    acc |= code << accBits;
    accBits += nBits;
    while (accBits >= 8) {
      buf[pos++] = acc & 255;
      acc >>>= 8;
      accBits -= 8;
      if (pos - blockStart === 256) { buf[blockStart] = 255; blockStart = pos++; }
    }
    if (next > maxCode && nBits < MAX_BITS) { nBits++; maxCode = nBits === MAX_BITS ? MAX_CODES : (1 << nBits) - 1; }
  }
  if (accBits > 0) {
    buf[pos++] = acc & 255;
    if (pos - blockStart === 256) { buf[blockStart] = 255; blockStart = pos++; }
  }
  const lastBlock = pos - blockStart - 1;
  if (lastBlock > 0) buf[blockStart] = lastBlock;
  else pos = blockStart;
  buf[pos++] = 0;
  for (let k = next - firstCode - 1; k >= 0; k--) dict[filled[k]] = 0;
  return { lzw: buf.slice(0, pos), strays };
}

/**
 * The index of the pixel at byte offset j; a stray pixel's nearest index comes
 * back complemented (negative), because it must not be remembered.
 */
function lookUp(data, j, table, transparentIndex) {
  if (transparentIndex >= 0 && data[j + 3] < ALPHA_CUTOFF) return transparentIndex;
  const index = table.get(packRgb(data[j], data[j + 1], data[j + 2]));
  return index >= 0 ? index : ~nearestIndex(table.colours, data[j], data[j + 1], data[j + 2]);
}
