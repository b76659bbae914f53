// GIF's variable-length LZW over one frame's colour indices, written straight
// into 255-byte data sub-blocks.
//
// The string table is dense rather than hashed: the code for (prefix, index) sits
// at prefix · 2^minCodeSize + index, so each pixel costs one load and one
// compare. Each pixel's load depends on the one before, so the table's size
// is the loop's speed: entries are 16-bit codes (0 = empty; no string gets a
// code below 6), which keeps the table of a four-colour frame (32 KiB) in the
// first-level cache. A table reset (every 4096 codes) clears only the slots
// the table filled since the last one, so even 256 colours reset cheaply.
//
// The pixel loop writes its codes inline and calls nothing on its paths: a
// call on a path that the first frames rarely take (the table reset) would
// send the optimised loop back to the interpreter each time it is taken.

// GIF's limits on the string table, shared by both writers (palette-lzw.js).
export const MAX_CODES = 4096;
export const MAX_BITS = 12;

/** Throws unless `minCodeSize` is one GIF allows. */
export function checkMinCodeSize(minCodeSize) {
  if (!(minCodeSize >= 2 && minCodeSize <= 8)) throw new RangeError(`lzw: minimum code size must be 2–8, got ${minCodeSize}`);
}

let table = new Uint16Array(0);
/** The slots filled since the table was last cleared, in order. */
const filled = new Int32Array(MAX_CODES);
let out = new Uint8Array(0);

/**
 * @param {Uint8Array} indices one colour index per pixel, each below 2^minCodeSize
 * @param {number} minCodeSize 2–8
 * @returns {Uint8Array} the LZW minimum code size byte, the data sub-blocks and the block terminator
 */
export function lzwEncode(indices, minCodeSize) {
  checkMinCodeSize(minCodeSize);
  const alphabet = 1 << minCodeSize;
  const clearCode = alphabet;
  const endCode = alphabet + 1;
  const length = indices.length;

  const { dict, buf } = lzwScratch(alphabet, length);

  let pos = 0;
  buf[pos++] = minCodeSize;
  let blockStart = pos++;
  const firstBits = minCodeSize + 1;
  let nBits = firstBits;
  let maxCode = (1 << nBits) - 1;
  const firstCode = clearCode + 2;
  let next = firstCode;

  // The clear code opens the data; it never needs a wider code.
  let acc = clearCode;
  let accBits = nBits;

  let prefix = length > 0 ? indices[0] : 0;
  if (prefix >= alphabet) throw badIndex(prefix, 0, alphabet);
  for (let p = 1; p < length; p++) {
    const c = indices[p];
    if (c >= alphabet) {
      for (let k = next - firstCode - 1; k >= 0; k--) dict[filled[k]] = 0; // the next frame finds the table empty
      throw badIndex(c, p, alphabet);
    }
    const slot = (prefix << minCodeSize) | c;
    const entry = dict[slot];
    if (entry !== 0) { prefix = entry; continue; }

    // Send the longest known string; widen once the table has outgrown the
    // width (the decoder widens at the same point).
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

    // Table full: a clear code at the current width, then a fresh table.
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

  // The last string (when there were pixels), then the end code.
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
  else pos = blockStart; // no data after the last full block: the terminator takes its place
  buf[pos++] = 0;
  // The next frame finds the table empty.
  for (let k = next - firstCode - 1; k >= 0; k--) dict[filled[k]] = 0;
  return buf.slice(0, pos);
}

/**
 * The string table (empty) and an output buffer large enough for a frame of
 * `length` pixels, shared by every encoder in this worker so that frames after
 * the first allocate nothing. The table must be left empty again after use.
 * @returns {{dict: Uint16Array, buf: Uint8Array, filled: Int32Array}}
 */
export function lzwScratch(alphabet, length) {
  if (table.length < MAX_CODES * alphabet) table = new Uint16Array(MAX_CODES * alphabet);
  // Worst case: a 12-bit code per pixel, plus clear codes, block lengths and the frame.
  const capacity = 16 + Math.ceil(length * 1.6) + 2 * Math.ceil(length / 200);
  if (out.length < capacity) out = new Uint8Array(capacity);
  return { dict: table, buf: out, filled };
}

function badIndex(value, pixel, alphabet) {
  return new RangeError(`lzw: pixel ${pixel} has colour index ${value}, the code size allows ${alphabet}`);
}
