// DITHER's own steps before the shared stage: PIXELATE/BLOCK, then BRIGHT/CONTRAST.
// Pure pixel arithmetic on RGBA buffers (no DOM), so it runs in the dither worker and under Node.
//
// PIXELATE: BLOCK counts pixels of the working image. The image is cut into BLOCK × BLOCK
//   squares from its top-left corner (the last column and row of squares may be narrower) and
//   each square becomes ONE pixel holding the square's mean colour (the mean of the sRGB bytes,
//   rounded). The stage then dithers that small grid, so the dither pattern is made of whole
//   blocks; the display and the export blow it back up with hard pixel edges.
//   Working on the grid is also what keeps a recompute cheap: a 1920 × 1080 image at BLOCK 6
//   is a 320 × 180 grid.
// Tone, per colour channel c (0–255), with B = BRIGHT / 100 and C = CONTRAST / 100:
//     c' = clamp( ((c − 128) · C + 128) · B , 0, 255 )
//   contrast pivots on mid-grey, brightness then scales the result; 100 % / 100 % leaves every
//   value as it was. Applied after pixelation (to the block means), through a 256-entry table.
// Alpha is carried through (the block's mean alpha) but the loader hands over opaque images.

export const BLOCK_MIN = 1;
export const BLOCK_MAX = 24;

/**
 * The 256-entry table of the tone formula above.
 * @param {number} brightPct BRIGHT in percent
 * @param {number} contrastPct CONTRAST in percent
 * @returns {Uint8ClampedArray}
 */
export function toneTable(brightPct, contrastPct) {
  const b = brightPct / 100;
  const c = contrastPct / 100;
  if (!(b >= 0) || !(c >= 0) || !Number.isFinite(b) || !Number.isFinite(c)) {
    throw new RangeError(`tone: BRIGHT and CONTRAST must be non-negative percentages, got ${brightPct}, ${contrastPct}`);
  }
  const table = new Uint8ClampedArray(256);
  for (let v = 0; v < 256; v++) table[v] = Math.round(((v - 128) * c + 128) * b);
  return table;
}

/**
 * Mean colour of every block × block square.
 * @param {{width: number, height: number, data: Uint8ClampedArray|Uint8Array}} image
 * @param {number} block side of a square in pixels, whole number ≥ 1
 * @returns {{width: number, height: number, data: Uint8ClampedArray}} ceil(w / block) × ceil(h / block)
 */
export function blockMeans(image, block) {
  const { width, height, data } = image;
  if (!Number.isInteger(block) || block < 1) throw new RangeError(`pixelate: block must be a whole number ≥ 1, got ${block}`);
  const bw = Math.ceil(width / block);
  const bh = Math.ceil(height / block);
  const out = new Uint8ClampedArray(bw * bh * 4);
  if (block === 1) { out.set(data); return { width, height, data: out }; }
  const sums = new Uint32Array(bw * 4);
  // Which block column each image column falls in, looked up rather than divided per pixel.
  const colOf = new Uint16Array(width);
  for (let x = 0; x < width; x++) colOf[x] = (x / block) | 0;
  for (let by = 0; by < bh; by++) {
    sums.fill(0);
    const y0 = by * block;
    const y1 = Math.min(height, y0 + block);
    for (let y = y0; y < y1; y++) {
      let p = y * width * 4;
      for (let x = 0; x < width; x++, p += 4) {
        const s = colOf[x] << 2;
        sums[s] += data[p];
        sums[s + 1] += data[p + 1];
        sums[s + 2] += data[p + 2];
        sums[s + 3] += data[p + 3];
      }
    }
    const rowsIn = y1 - y0;
    let q = by * bw * 4;
    for (let bx = 0; bx < bw; bx++, q += 4) {
      const n = rowsIn * (Math.min(width, (bx + 1) * block) - bx * block);
      const half = n >> 1;
      const s = bx << 2;
      out[q] = ((sums[s] + half) / n) | 0;
      out[q + 1] = ((sums[s + 1] + half) / n) | 0;
      out[q + 2] = ((sums[s + 2] + half) / n) | 0;
      out[q + 3] = ((sums[s + 3] + half) / n) | 0;
    }
  }
  return { width: bw, height: bh, data: out };
}

/**
 * The block means of one image for any block size, each in time proportional to the number of
 * blocks rather than of pixels: dragging BLOCK re-reads a summed-area table instead of the whole
 * image. The table takes one pass over the image and 12 bytes per pixel (16 when some pixel is
 * not opaque). Results are exactly those of blockMeans.
 * @param {{width: number, height: number, data: Uint8ClampedArray|Uint8Array}} image
 * @returns {(block: number) => {width: number, height: number, data: Uint8ClampedArray}}
 */
export function blockMeanSource(image) {
  const { width, height, data } = image;
  let opaque = true;
  for (let i = 3; i < data.length; i += 4) if (data[i] !== 255) { opaque = false; break; }
  const ch = opaque ? 3 : 4;
  // Entry (x, y) holds the sums over the pixels above and left of it; row and column 0 are 0.
  // Sums fit 32 bits for any working image: 255 × 1920 × 1920 < 2³².
  const stride = (width + 1) * ch;
  const table = new Uint32Array(stride * (height + 1));
  const run = new Uint32Array(4);
  for (let y = 0; y < height; y++) {
    run.fill(0);
    let p = y * width * 4;
    let above = y * stride + ch;
    let at = above + stride;
    for (let x = 0; x < width; x++, p += 4, above += ch, at += ch) {
      for (let c = 0; c < ch; c++) {
        run[c] += data[p + c];
        table[at + c] = table[above + c] + run[c];
      }
    }
  }
  return (block) => {
    if (!Number.isInteger(block) || block < 1) throw new RangeError(`pixelate: block must be a whole number ≥ 1, got ${block}`);
    if (block === 1) return { width, height, data: new Uint8ClampedArray(data) };
    const bw = Math.ceil(width / block);
    const bh = Math.ceil(height / block);
    const out = new Uint8ClampedArray(bw * bh * 4);
    for (let by = 0; by < bh; by++) {
      const y0 = by * block;
      const y1 = Math.min(height, y0 + block);
      const top = y0 * stride;
      const bottom = y1 * stride;
      let q = by * bw * 4;
      for (let bx = 0; bx < bw; bx++, q += 4) {
        const x0 = bx * block;
        const x1 = Math.min(width, x0 + block);
        const n = (y1 - y0) * (x1 - x0);
        const half = n >> 1;
        const l = x0 * ch;
        const r = x1 * ch;
        for (let c = 0; c < ch; c++) {
          const sum = table[bottom + r + c] - table[bottom + l + c] - table[top + r + c] + table[top + l + c];
          out[q + c] = ((sum + half) / n) | 0;
        }
        if (ch === 3) out[q + 3] = 255;
      }
    }
    return { width: bw, height: bh, data: out };
  };
}

/**
 * PIXELATE then tone, as DITHER applies them before the stage.
 * @param {{width: number, height: number, data: Uint8ClampedArray|Uint8Array}} image the working image
 * @param {{pixelate: boolean, block: number, bright: number, contrast: number}} o
 * @param {(block: number) => {width: number, height: number, data: Uint8ClampedArray}} [means]
 *   the block means of `image` (a new grid each call, as blockMeanSource gives them)
 * @returns {{width: number, height: number, data: Uint8ClampedArray, block: number}}
 *   a new image; `block` is the side of the squares it stands for (1 when not pixelated)
 */
export function preprocess(image, o, means = (b) => blockMeans(image, b)) {
  const block = o.pixelate ? o.block : 1;
  if (!Number.isInteger(block) || block < BLOCK_MIN || block > BLOCK_MAX) {
    throw new RangeError(`pixelate: BLOCK must be a whole number from ${BLOCK_MIN} to ${BLOCK_MAX}, got ${o.block}`);
  }
  const grid = means(block);
  if (o.bright !== 100 || o.contrast !== 100) {
    const t = toneTable(o.bright, o.contrast);
    const d = grid.data;
    for (let i = 0; i < d.length; i += 4) {
      d[i] = t[d[i]];
      d[i + 1] = t[d[i + 1]];
      d[i + 2] = t[d[i + 2]];
    }
  }
  return { ...grid, block };
}

/**
 * Blows a block grid back up to the working size with hard edges: pixel (x, y) takes the
 * grid pixel (floor(x / block), floor(y / block)).
 * @param {{width: number, height: number, data: Uint8ClampedArray}} grid
 * @param {number} block
 * @param {number} width  the working width (≤ grid.width · block)
 * @param {number} height the working height
 * @returns {{width: number, height: number, data: Uint8ClampedArray}}
 */
export function expandBlocks(grid, block, width, height) {
  if (width > grid.width * block || height > grid.height * block) {
    throw new RangeError(`expand: ${grid.width} × ${grid.height} blocks of ${block} cannot cover ${width} × ${height}`);
  }
  const src = new Uint32Array(grid.data.buffer, grid.data.byteOffset, grid.width * grid.height);
  const data = new Uint8ClampedArray(width * height * 4);
  const dst = new Uint32Array(data.buffer);
  const row = new Uint32Array(width);
  for (let y = 0; y < height; y++) {
    if (y % block === 0) {
      const g = ((y / block) | 0) * grid.width;
      for (let x = 0; x < width; x++) row[x] = src[g + ((x / block) | 0)];
    }
    dst.set(row, y * width);
  }
  return { width, height, data };
}
