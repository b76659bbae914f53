// A JPEG decoded straight to a quarter or an eighth of its size: each output pixel is the exact
// mean of a 4 × 4 (or 8 × 8) square of the picture, computed from a few of each block's DCT
// coefficients without ever producing the full-size pixels. Pure (no DOM), so it runs in the
// worker, on the page and in Node alike, in every engine: WebKit has no scaled image decoder.
//
// Why it is fast: most of a decoder's time goes into the inverse DCT, upsampling and colour
// conversion of every pixel, and into storing every coefficient. Here the entropy-coded data is
// still read in full (Huffman codes cannot be skipped), but of the 64 coefficients of a block
// only the 25 that the means depend on are kept (only the DC term at an eighth), the rest are
// stepped over by one table lookup each, and colour is converted for one pixel in 16 (or 64).
//
// The means. With F(u, v) the dequantised coefficients (u across, v down) and
//   f(x, y) = 128 + 1/4 · Σ C(u) C(v) F(u, v) cos((2x+1)uπ/16) cos((2y+1)vπ/16),  C(0) = 1/√2,
// the mean over the left 4 × 4 quadrant is 128 + Σ w(u) w(v) F(u, v) with
//   w(u) = C(u)/8 · S(u),  S(u) = Σ_{x=0..3} cos((2x+1)uπ/16).
// S vanishes for even u > 0, so only u, v ∈ {0, 1, 3, 5, 7} count; the right half has
// Σ_{x=4..7} = (−1)^u S(u), so a quadrant's mean only flips the sign of the odd-u (odd-v) terms.
// Summing the terms in four groups by (u odd, v odd) gives all four quadrants at once. The mean
// of the whole block is the DC term alone: 128 + F(0, 0) / 8.
//
// What it takes: sequential (baseline or extended) Huffman-coded frames with 8-bit samples, one
// component (grey) or three (YCbCr, or RGB where the file says so), any sampling factors,
// interleaved or not, restart intervals. What it does not (progressive or arithmetic coding,
// 12-bit samples, CMYK, a height given after the scan): `null`, for another decoder to do.

const ZIGZAG = Uint8Array.from([
  0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5, 12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
  35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55,
  62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63,
]);

/** w(u) of the quadrant means, for u = 0…7 (zero where the coefficient does not count). */
const QUADRANT_WEIGHT = Float64Array.from({ length: 8 }, (_, u) => {
  let s = 0;
  for (let x = 0; x < 4; x++) s += Math.cos(((2 * x + 1) * u * Math.PI) / 16);
  const w = ((u === 0 ? Math.SQRT1_2 : 1) / 8) * s;
  return Math.abs(w) < 1e-12 ? 0 : w;
});

/**
 * The group of a coefficient by zigzag position: 0 DC, 1 odd u, 2 odd v, 3 both; 4 for one that
 * does not count, and for positions past the block (where an end of block lands), so that every
 * coefficient is added somewhere without a branch.
 */
export const GROUP = Uint8Array.from({ length: 128 }, (_, z) => {
  if (z > 63) return 4;
  const k = ZIGZAG[z];
  const u = k & 7;
  const v = k >> 3;
  if (QUADRANT_WEIGHT[u] === 0 || QUADRANT_WEIGHT[v] === 0) return 4;
  return (u & 1) | ((v & 1) << 1);
});

const FAST_BITS = 10;
/** The most plane samples one decode allocates (4 bytes each). */
const MAX_SAMPLES = 48e6;
const FAST_MASK = (1 << FAST_BITS) - 1;
/** Blocks in one MCU of an interleaved scan, as the standard allows. */
export const MAX_MCU_BLOCKS = 10;

class Unsupported extends Error {}

/**
 * @param {Uint8Array} bytes a whole JPEG file
 * @param {{scale?: 4|8, kernel?: ReturnType<import('./jpeg-kernel.js').createJpegKernel>}} [o]
 *   the output is 1 / scale of the picture's size; `kernel` runs the loops over the data and
 *   the pixels in place of this file's own (the same loops in WebAssembly, jpeg-kernel.js)
 * @returns {{width: number, height: number, data: Uint8ClampedArray, own: {width: number, height: number}} | null}
 *   RGBA at ⌈width / scale⌉ × ⌈height / scale⌉, opaque; `own` the picture's stored size. Null
 *   for what this decoder does not take (see above). A picture whose data is cut short keeps
 *   what came before the cut; the rest is mid-grey.
 * @throws {Error} on a damaged file
 */
export function decodeJpegReduced(bytes, { scale = 4, kernel = null } = {}) {
  if (scale !== 4 && scale !== 8) throw new RangeError(`jpeg: scale must be 4 or 8, got ${scale}`);
  try {
    return decode(bytes, scale === 4 ? 2 : 1, kernel);
  } catch (err) {
    if (err instanceof Unsupported) return null;
    throw err;
  }
}

/**
 * Why this decoder refuses the file, read from its headers up to the first scan without
 * decoding any of it: its tables, its frame, the first scan's header, and that some data follows
 * it. Null where nothing there is wrong, and for what this decoder does not take (see above).
 * A file refused here has no picture in it for this decoder, whatever the rest holds.
 * @param {Uint8Array} bytes the file, or at least its start up to the first scan's data
 * @returns {string | null} the reason, as decodeJpegReduced() would throw it
 */
export function jpegRefusal(bytes) {
  try {
    decode(bytes, 2, null, true);
    return null;
  } catch (err) {
    if (err instanceof Unsupported) return null;
    return err.message;
  }
}

/** `headerOnly`: stop after the first scan's header, checked (see jpegRefusal). */
function decode(bytes, per, kernel, headerOnly = false) {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) throw new Error('jpeg: not a JPEG');
  const quant = [];
  const dcTables = [];
  const acTables = [];
  let frame = null;
  let restartInterval = 0;
  let adobeTransform = -1;
  let jfif = false;
  let p = 2;
  for (;;) {
    if (p + 4 > bytes.length) throw new Error('jpeg: ends before its picture');
    if (bytes[p] !== 0xff) throw new Error('jpeg: broken marker');
    const marker = bytes[p + 1];
    if (marker === 0xff) { p++; continue; }
    if (marker === 0xd9) throw new Error('jpeg: no picture before its end');
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd7)) { p += 2; continue; }
    const length = (bytes[p + 2] << 8) | bytes[p + 3];
    const at = p + 4;
    const end = p + 2 + length;
    if (length < 2 || end > bytes.length) throw new Error('jpeg: segment past the end');
    const seg = bytes.subarray(at, end);
    switch (marker) {
      case 0xdb: readQuantTables(seg, quant); break;
      case 0xc4: readHuffmanTables(seg, dcTables, acTables); break;
      case 0xdd: restartInterval = seg.length >= 2 ? (seg[0] << 8) | seg[1] : 0; break;
      case 0xe0: if (seg.length >= 5 && seg[0] === 0x4a && seg[1] === 0x46 && seg[2] === 0x49 && seg[3] === 0x46 && seg[4] === 0) jfif = true; break;
      case 0xee: if (seg.length >= 12 && String.fromCharCode(...seg.subarray(0, 5)) === 'Adobe') adobeTransform = seg[11]; break;
      case 0xc0: case 0xc1: frame = readFrame(seg, per, kernel, bytes, headerOnly); break;
      case 0xda: {
        if (!frame) throw new Error('jpeg: scan before the frame header');
        // Cut at the first scan's start, or a marker where its data should be: no picture at all.
        const first = !frame.componentsDone || !frame.componentsDone.some(Boolean);
        if (first && (end >= bytes.length || (bytes[end] === 0xff && bytes[end + 1] !== 0 && !(bytes[end + 1] >= 0xd0 && bytes[end + 1] <= 0xd7)))) {
          scanComponents(seg, frame, dcTables, acTables, quant);
          throw new Error('jpeg: no scan data');
        }
        if (headerOnly) { scanComponents(seg, frame, dcTables, acTables, quant); return null; }
        p = decodeScan(bytes, end, seg, frame, dcTables, acTables, quant, restartInterval);
        if (frame.componentsDone.every(Boolean)) return output(frame, { adobeTransform, jfif });
        continue;
      }
      default:
        // Other frames: progressive, lossless, hierarchical or arithmetic-coded.
        if (marker >= 0xc2 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) throw new Unsupported();
        if (marker === 0xdc) throw new Unsupported(); // DNL: the height comes after the scan
    }
    p = end;
  }
}

function readQuantTables(seg, quant) {
  let i = 0;
  while (i < seg.length) {
    const precision = seg[i] >> 4;
    const id = seg[i] & 15;
    i++;
    const table = new Uint16Array(64);
    for (let z = 0; z < 64; z++) {
      if (i + (precision ? 2 : 1) > seg.length) throw new Error('jpeg: short quantisation table');
      table[z] = precision ? (seg[i] << 8) | seg[i + 1] : seg[i];
      i += precision ? 2 : 1;
    }
    quant[id & 3] = table;
  }
}

/**
 * A Huffman table as two lookups: `fast`, by the next FAST_BITS bits, gives the code's length
 * and symbol where the code is that short (length 0 where it is longer), and `maxCode` /
 * `valPtr` decode the rest the canonical way.
 */
function buildHuffman(counts, symbols) {
  const fast = new Int32Array(1 << FAST_BITS);
  const maxCode = new Int32Array(18).fill(-1);
  const valPtr = new Int32Array(17);
  let code = 0;
  let k = 0;
  for (let len = 1; len <= 16; len++) {
    valPtr[len] = k - code;
    for (let i = 0; i < counts[len - 1]; i++, k++, code++) {
      if (len <= FAST_BITS) {
        const shift = FAST_BITS - len;
        for (let j = 0; j < 1 << shift; j++) fast[(code << shift) | j] = (len << 8) | symbols[k];
      }
    }
    if (code > 1 << len) throw new Error('jpeg: bad Huffman table');
    maxCode[len] = code - 1;
    code <<= 1;
  }
  maxCode[17] = 0x7fffffff;
  return { fast, maxCode, valPtr, symbols, ac: null };
}

/**
 * For an AC table, a second lookup by the next FAST_BITS bits for codes whose magnitude bits fit
 * in them too: the whole symbol in one step. Entry: bits 0–4 the bits it takes, 5–10 the zeros
 * before the coefficient, 11–31 its value (signed). A run of sixteen zeros is fifteen zeros and
 * a coefficient of 0; an end of block is a run that leaves the block. 0 where it does not fit.
 */
function buildAcFast(table) {
  const ac = new Int32Array(1 << FAST_BITS);
  for (let i = 0; i < 1 << FAST_BITS; i++) {
    const e = table.fast[i];
    if (!e) continue;
    const len = e >> 8;
    const rs = e & 255;
    const size = rs & 15;
    if (!size) {
      if (rs === 0x00) ac[i] = (63 << 5) | len;
      else if (rs === 0xf0) ac[i] = (15 << 5) | len;
      continue;
    }
    if (len + size > FAST_BITS) continue;
    let v = (i >> (FAST_BITS - len - size)) & ((1 << size) - 1);
    if (v < 1 << (size - 1)) v -= (1 << size) - 1;
    ac[i] = (v * 2048) | ((rs >> 4) << 5) | (len + size);
  }
  table.ac = ac;
}

function readHuffmanTables(seg, dcTables, acTables) {
  let i = 0;
  while (i < seg.length) {
    if (i + 17 > seg.length) throw new Error('jpeg: short Huffman table');
    const cls = seg[i] >> 4;
    const id = seg[i] & 15;
    const counts = seg.subarray(i + 1, i + 17);
    let total = 0;
    for (let j = 0; j < 16; j++) total += counts[j];
    if (i + 17 + total > seg.length || total > 256) throw new Error('jpeg: short Huffman table');
    const table = buildHuffman(counts, seg.slice(i + 17, i + 17 + total));
    if (cls) { buildAcFast(table); acTables[id & 3] = table; } else dcTables[id & 3] = table;
    i += 17 + total;
  }
}

/**
 * The frame header, and the planes its components' samples go to; `per`: output samples per
 * block and axis (2 at a quarter, 1 at an eighth). With a kernel, the planes are in its memory.
 */
function readFrame(seg, per, kernel, bytes, headerOnly) {
  if (seg.length < 6) throw new Error('jpeg: short frame header');
  if (seg[0] !== 8) throw new Unsupported();
  const height = (seg[1] << 8) | seg[2];
  const width = (seg[3] << 8) | seg[4];
  const count = seg[5];
  if (!height) throw new Unsupported();
  if (!width) throw new Error('jpeg: zero width');
  if (count !== 1 && count !== 3) throw new Unsupported();
  if (seg.length < 6 + count * 3) throw new Error('jpeg: short frame header');
  const components = [];
  for (let c = 0; c < count; c++) {
    const q = seg.subarray(6 + c * 3, 9 + c * 3);
    const h = q[1] >> 4;
    const v = q[1] & 15;
    if (h < 1 || h > 4 || v < 1 || v > 4) throw new Error('jpeg: bad sampling factors');
    components.push({ id: q[0], h, v, tq: q[2] & 3 });
  }
  const hMax = Math.max(...components.map((c) => c.h));
  const vMax = Math.max(...components.map((c) => c.v));
  const mcusX = Math.ceil(width / (8 * hMax));
  const mcusY = Math.ceil(height / (8 * vMax));
  // The planes of the largest pictures (up to 65,535 on a side) would take gigabytes.
  const samples = components.reduce((n, c) => n + mcusX * c.h * mcusY * c.v * per * per, 0);
  if (samples > MAX_SAMPLES) throw new Unsupported();
  for (const c of components) {
    // Blocks that hold picture, and the padded grid of whole MCUs that an interleaved scan codes.
    c.blocksX = Math.ceil((Math.ceil((width * c.h) / hMax)) / 8);
    c.blocksY = Math.ceil((Math.ceil((height * c.v) / vMax)) / 8);
    c.stride = mcusX * c.h * per;
  }
  if (headerOnly) return { width, height, per, hMax, vMax, mcusX, mcusY, components };
  // Mid-grey where no data comes, as other decoders show a picture cut short.
  const lengths = components.map((c) => c.stride * mcusY * c.v * per);
  // The RGBA is as large as the frame says, whichever component is sampled most finely.
  const outBytes = Math.ceil(width / (8 / per)) * Math.ceil(height / (8 / per)) * 4;
  const planes = kernel ? kernel.start(bytes, lengths, outBytes) : lengths.map((n) => new Float32Array(n).fill(128));
  components.forEach((c, i) => { c.plane = planes[i]; });
  return { width, height, per, hMax, vMax, mcusX, mcusY, components, componentsDone: components.map(() => false), kernel };
}

/** A scan header's components, each with its tables; throws where the header or a table is wrong. */
function scanComponents(seg, frame, dcTables, acTables, quant) {
  const count = seg[0];
  if (!count || seg.length < 1 + count * 2 + 3) throw new Error('jpeg: short scan header');
  if (count > frame.components.length) throw new Error('jpeg: more components in the scan than in the frame');
  const comps = [];
  for (let i = 0; i < count; i++) {
    const id = seg[1 + i * 2];
    const tables = seg[2 + i * 2];
    const ci = frame.components.findIndex((c) => c.id === id);
    if (ci < 0) throw new Error('jpeg: scan names no component of the frame');
    if (comps.some((sc) => sc.c === frame.components[ci])) throw new Error('jpeg: scan names a component twice');
    const c = frame.components[ci];
    const dc = dcTables[tables >> 4];
    const ac = acTables[tables & 15];
    const q = quant[c.tq];
    if (!dc || !ac || !q) throw new Error('jpeg: scan before its tables');
    comps.push({ ci, c, dc, ac, q });
  }
  // An interleaved scan's MCU holds at most MAX_MCU_BLOCKS blocks: more is no JPEG a coder
  // writes, only a damaged header.
  if (comps.length > 1 && comps.reduce((n, sc) => n + sc.c.h * sc.c.v, 0) > MAX_MCU_BLOCKS) throw new Error('jpeg: too many blocks per MCU');
  return comps;
}

/**
 * Decodes one scan into its components' quarter planes. Returns where the file goes on: the
 * marker after the scan's entropy-coded data.
 */
function decodeScan(bytes, start, seg, frame, dcTables, acTables, quant, restartInterval) {
  const comps = scanComponents(seg, frame, dcTables, acTables, quant).map(({ ci, c, dc, ac, q }) => {
    // Dequantisation and the coefficient's weight in one factor, by zigzag position.
    const weight = new Float64Array(128);
    for (let z = 0; z < 64; z++) {
      const k = ZIGZAG[z];
      weight[z] = GROUP[z] === 4 || (frame.per === 1 && z) ? 0 : q[z] * QUADRANT_WEIGHT[k & 7] * QUADRANT_WEIGHT[k >> 3];
    }
    frame.componentsDone[ci] = true;
    return { c, dc, ac, weight, pred: 0 };
  });
  const single = comps.length === 1;
  // A scan of one component codes its blocks row by row, only those that hold picture.
  const unitsX = single ? comps[0].c.blocksX : frame.mcusX;
  const unitsY = single ? comps[0].c.blocksY : frame.mcusY;
  const total = unitsX * unitsY;
  const interval = restartInterval || total;
  // The blocks of one unit (an MCU, or one block in a scan of one component) in coded order:
  // which component, and where its quarter pixels go relative to the unit's.
  const order = [];
  comps.forEach((sc, slot) => {
    const bh = single ? 1 : sc.c.h;
    const bv = single ? 1 : sc.c.v;
    const per = frame.per;
    sc.unitW = bh * per;
    sc.unitH = bv * per;
    for (let by = 0; by < bv; by++) for (let bx = 0; bx < bh; bx++) order.push({ slot, offset: by * per * sc.c.stride + bx * per });
  });
  const scan = {
    quarter: frame.per === 2,
    unitsX,
    blockSlot: Uint8Array.from(order, (o) => o.slot),
    blockOffset: Int32Array.from(order, (o) => o.offset),
    comps,
  };
  if (frame.kernel) return frame.kernel.decodeScan(start, scan, total, interval);
  const { data, length, restarts, next } = entropyData(bytes, start);
  Object.assign(scan, { data, length });
  // A scan cut short keeps what came before the cut.
  for (let n = 0, segment = 0; n < total && segment < restarts.length; n += interval, segment++) {
    decodeUnits(scan, restarts[segment], n, Math.min(total, n + interval));
  }
  return next;
}

/**
 * The scan's entropy-coded bytes with the stuffed zeros taken out, split at its restart
 * markers, and padded with zeros so that reading never runs off the end.
 */
function entropyData(bytes, start) {
  const out = new Uint8Array(bytes.length - start + 8);
  const restarts = [0];
  let o = 0;
  let i = start;
  const n = bytes.length;
  while (i < n) {
    const b = bytes[i];
    if (b !== 0xff) { out[o++] = b; i++; continue; }
    const m = i + 1 < n ? bytes[i + 1] : 0xd9;
    if (m === 0) { out[o++] = 0xff; i += 2; continue; }
    if (m === 0xff) { i++; continue; }
    if (m >= 0xd0 && m <= 0xd7) { restarts.push(o); i += 2; continue; }
    break;
  }
  return { data: out, length: o, restarts, next: i };
}

/**
 * Decodes units [first, last) of a scan from byte `pos` of its data into the quarter planes.
 * One function with everything in local variables: this loop is nearly all of the time.
 */
function decodeUnits(scan, pos, first, last) {
  const { data, length, quarter, unitsX, blockSlot, blockOffset, comps } = scan;
  const blocks = blockSlot.length;
  const dcFast = comps.map((sc) => sc.dc.fast);
  const acFast = comps.map((sc) => sc.ac.ac);
  const acSym = comps.map((sc) => sc.ac.fast);
  const weights = comps.map((sc) => sc.weight);
  const planes = comps.map((sc) => sc.c.plane);
  const strides = comps.map((sc) => sc.c.stride);
  const preds = comps.map(() => 0);
  const sums = new Float64Array(5);
  let buf = 0;
  let bits = 0;
  for (let n = first; n < last; n++) {
    const ux = n % unitsX;
    const uy = (n - ux) / unitsX;
    for (let j = 0; j < blocks; j++) {
      const slot = blockSlot[j];
      const weight = weights[slot];
      // DC
      if (bits < 16) { buf = (buf << 8) | data[pos++]; buf = (buf << 8) | data[pos++]; bits += 16; }
      let e = dcFast[slot][(buf >>> (bits - FAST_BITS)) & FAST_MASK];
      if (!e) e = slowSymbol(comps[slot].dc, buf, bits);
      bits -= e >> 8;
      const size = e & 255;
      if (size) {
        if (size > 11) throw new Error('jpeg: bad DC difference');
        if (bits < size) { buf = (buf << 8) | data[pos++]; buf = (buf << 8) | data[pos++]; bits += 16; }
        let diff = (buf >>> (bits - size)) & ((1 << size) - 1);
        bits -= size;
        if (diff < 1 << (size - 1)) diff -= (1 << size) - 1;
        preds[slot] += diff;
      }
      sums[1] = 0;
      sums[2] = 0;
      sums[3] = 0;
      // AC
      const fast = acFast[slot];
      for (let z = 1; z < 64; z++) {
        if (bits < 16) { buf = (buf << 8) | data[pos++]; buf = (buf << 8) | data[pos++]; bits += 16; }
        const peek = (buf >>> (bits - FAST_BITS)) & FAST_MASK;
        const f = fast[peek];
        if (f) {
          bits -= f & 31;
          z += (f >> 5) & 63;
          sums[GROUP[z]] += (f >> 11) * weight[z];
          continue;
        }
        e = acSym[slot][peek];
        if (!e) e = slowSymbol(comps[slot].ac, buf, bits);
        bits -= e >> 8;
        const rs = e & 255;
        const sz = rs & 15;
        if (!sz) {
          if (rs !== 0xf0) break; // end of block
          z += 15;
          continue;
        }
        z += rs >> 4;
        if (bits < sz) { buf = (buf << 8) | data[pos++]; buf = (buf << 8) | data[pos++]; bits += 16; }
        let v = (buf >>> (bits - sz)) & ((1 << sz) - 1);
        bits -= sz;
        if (v < 1 << (sz - 1)) v -= (1 << sz) - 1;
        sums[GROUP[z]] += v * weight[z];
      }
      const sc = comps[slot];
      const stride = strides[slot];
      const i = uy * sc.unitH * stride + ux * sc.unitW + blockOffset[j];
      const plane = planes[slot];
      const a = preds[slot] * weight[0] + 128;
      if (!quarter) { plane[i] = a; continue; }
      const b = sums[1];
      const c = sums[2];
      const d = sums[3];
      plane[i] = a + b + c + d;
      plane[i + 1] = a - b + c - d;
      plane[i + stride] = a + b - c - d;
      plane[i + stride + 1] = a - b - c + d;
    }
    // The data ran out: the rest of the picture stays grey. (The bytes read into the buffer
    // but not yet used do not count: the kernel reads further ahead.)
    if (pos - (bits >> 3) > length) return;
  }
}

/** A code longer than FAST_BITS, the canonical way: (length << 8) | symbol. */
function slowSymbol(t, buf, bits) {
  for (let len = FAST_BITS + 1; len <= 16; len++) {
    const code = (buf >>> (bits - len)) & ((1 << len) - 1);
    if (code <= t.maxCode[len]) {
      const k = code + t.valPtr[len];
      if (k < 0 || k >= t.symbols.length) break;
      return (len << 8) | t.symbols[k];
    }
  }
  throw new Error('jpeg: bad Huffman code');
}

/** The quarter planes as RGBA: the components sampled at each output pixel and converted. */
function output(frame, { adobeTransform, jfif }) {
  const scale = 8 / frame.per;
  const width = Math.ceil(frame.width / scale);
  const height = Math.ceil(frame.height / scale);
  const [c0, c1, c2] = frame.components;
  // Three components are YCbCr unless the file says RGB (an Adobe marker with no transform, or
  // components named R, G, B without a JFIF marker).
  const named = c1 && c0.id === 0x52 && c1.id === 0x47 && c2.id === 0x42;
  const rgb = adobeTransform === 0 || (adobeTransform < 0 && !jfif && named);
  const own = { width: frame.width, height: frame.height };
  if (frame.kernel) return { width, height, data: frame.kernel.output(frame, width, height, !c1 ? 'grey' : rgb ? 'rgb' : 'ycc'), own };
  const data = new Uint8ClampedArray(width * height * 4);
  const colOf = (c) => Uint32Array.from({ length: width }, (_, x) => Math.floor((x * c.h) / frame.hMax));
  const rowOf = (c, y) => Math.floor((y * c.v) / frame.vMax) * c.stride;
  const x0 = colOf(c0);
  if (!c1) {
    for (let y = 0, o = 0; y < height; y++) {
      const r0 = rowOf(c0, y);
      for (let x = 0; x < width; x++, o += 4) {
        const g = c0.plane[r0 + x0[x]];
        data[o] = g; data[o + 1] = g; data[o + 2] = g; data[o + 3] = 255;
      }
    }
    return { width, height, data, own };
  }
  const x1 = colOf(c1);
  const x2 = colOf(c2);
  for (let y = 0, o = 0; y < height; y++) {
    const r0 = rowOf(c0, y);
    const r1 = rowOf(c1, y);
    const r2 = rowOf(c2, y);
    for (let x = 0; x < width; x++, o += 4) {
      const a = c0.plane[r0 + x0[x]];
      const b = c1.plane[r1 + x1[x]];
      const c = c2.plane[r2 + x2[x]];
      if (rgb) {
        data[o] = a; data[o + 1] = b; data[o + 2] = c;
      } else {
        data[o] = a + 1.402 * (c - 128);
        data[o + 1] = a - 0.344136 * (b - 128) - 0.714136 * (c - 128);
        data[o + 2] = a + 1.772 * (b - 128);
      }
      data[o + 3] = 255;
    }
  }
  return { width, height, data, own };
}
