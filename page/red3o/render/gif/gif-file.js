// The parts of a GIF89a file around its frames: header, logical screen, global
// colour table, the NETSCAPE2.0 loop block and the trailer. Frames are encoded
// apart (on workers, in any order) and joined here in frame order.

const TRAILER = 0x3b;

/** Bits of a colour table that holds `count` colours (GIF tables hold 2^bits, bits ≥ 1). */
export function tableBits(count) {
  return Math.max(1, Math.ceil(Math.log2(Math.max(count, 2))));
}

/**
 * @param {object} o
 * @param {number} o.width
 * @param {number} o.height
 * @param {Array<[number, number, number]> | null} o.globalColours null when every frame has its own table
 * @param {number} [o.loop=0] NETSCAPE2.0 repeat count; 0 loops forever
 * @returns {Uint8Array}
 */
export function gifHeader({ width, height, globalColours, loop = 0 }) {
  checkDimension('width', width);
  checkDimension('height', height);
  const bytes = [];
  for (const c of 'GIF89a') bytes.push(c.charCodeAt(0));
  push16(bytes, width);
  push16(bytes, height);
  if (globalColours) {
    if (globalColours.length > 256) throw new RangeError(`gif: a colour table holds at most 256 colours, got ${globalColours.length}`);
    const bits = tableBits(globalColours.length);
    // global table present, colour resolution 8 bits, size field = bits − 1
    bytes.push(0x80 | (7 << 4) | (bits - 1), 0, 0);
    pushTable(bytes, globalColours, bits);
  } else {
    bytes.push(7 << 4, 0, 0);
  }
  bytes.push(0x21, 0xff, 11);
  for (const c of 'NETSCAPE2.0') bytes.push(c.charCodeAt(0));
  bytes.push(3, 1);
  push16(bytes, loop);
  bytes.push(0);
  return Uint8Array.from(bytes);
}

/**
 * Joins the header, the frames in order and the trailer into one file. Nothing
 * follows the trailer.
 * @param {Uint8Array} header
 * @param {Uint8Array[]} frames
 * @returns {Uint8Array}
 */
export function assembleGif(header, frames) {
  let length = header.length + 1;
  for (let i = 0; i < frames.length; i++) { // by index: a hole left by a lost frame must be caught too
    if (!(frames[i] instanceof Uint8Array)) throw new TypeError(`gif: frame ${i} has not been encoded`);
    length += frames[i].length;
  }
  const out = new Uint8Array(length);
  out.set(header, 0);
  let at = header.length;
  for (const frame of frames) { out.set(frame, at); at += frame.length; }
  out[at] = TRAILER;
  return out;
}

function pushTable(bytes, colours, bits) {
  const entries = 1 << bits;
  for (let i = 0; i < entries; i++) {
    const c = colours[i] || [0, 0, 0];
    bytes.push(c[0] & 255, c[1] & 255, c[2] & 255);
  }
}

function push16(bytes, value) {
  bytes.push(value & 255, (value >> 8) & 255);
}

function checkDimension(name, value) {
  if (!Number.isInteger(value) || value < 1 || value > 65535) {
    throw new RangeError(`gif: ${name} must be a whole number from 1 to 65535, got ${value}`);
  }
}
