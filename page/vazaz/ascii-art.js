// ASCII art from RGBA pixels. Pure (no DOM): the page, the PNG export and the benchmark share it.
//
// Grid: COLUMNS characters across; the rows follow from the image's aspect and the character
//   cell's, so the art is not stretched: a monospace cell is CELL_ASPECT (0.6) times as wide as
//   it is high (the font's advance width at a line height equal to the font size), hence
//   rows = round(COLUMNS · height / width · CELL_ASPECT), at least 1.
// Brightness measure: each cell's mean sRGB colour (a box average of the pixels it covers) is
//   taken to linear light, its relative luminance Y = 0.2126 R + 0.7152 G + 0.0722 B computed,
//   and Y turned into CIE lightness L* (0–100), so that equal steps along the ramp are equal
//   steps of perceived brightness. L* / 100 picks the character.
// Ramps run from the emptiest character to the densest. The art is drawn in light on black, so
//   the first character stands for the darkest cells and the last for the brightest; INVERT
//   swaps the two ends (brightness b reads as 1 − b).

/** Character cell width ÷ height. */
export const CELL_ASPECT = 0.6;
export const COLS_MIN = 30;
export const COLS_MAX = 220;

export const RAMPS = Object.freeze({
  classic: ' .:-=+*#%@',
  blocks: ' ░▒▓█',
  binary: ' #',
});

/** What "Custom" uses while its field holds no usable character. */
export const DEFAULT_CUSTOM_RAMP = ' .:oO#@';

const SEGMENTER = typeof Intl === 'object' && typeof Intl.Segmenter === 'function' ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null;

/**
 * The characters of a text as a reader sees them (grapheme clusters: a joined emoji, a flag or a
 * letter with its accents is one), lone surrogates left out: they are no character, and would
 * reach the copied art as broken text.
 * @returns {string[]}
 */
export function graphemes(text) {
  const whole = String(text).replace(/[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g, '');
  return SEGMENTER ? Array.from(SEGMENTER.segment(whole), (s) => s.segment) : Array.from(whole);
}

/**
 * The characters of a ramp choice, emptiest first. A custom ramp is taken in its written order;
 * each character is a grapheme (see graphemes()), control characters are dropped, and an empty
 * result falls back to DEFAULT_CUSTOM_RAMP.
 * @param {'classic'|'blocks'|'binary'|'custom'} name
 * @param {string} [custom]
 * @returns {string[]} at least one character (whole graphemes)
 */
export function rampChars(name, custom = '') {
  if (name === 'custom') {
    const chars = graphemes(String(custom)).filter((ch) => ch.codePointAt(0) >= 32 && ch !== '\u007f');
    return chars.length ? chars : Array.from(DEFAULT_CUSTOM_RAMP);
  }
  const ramp = RAMPS[name];
  if (!ramp) throw new RangeError(`ascii: unknown ramp ${JSON.stringify(name)}`);
  return Array.from(ramp);
}

/** Rows of art for an image of width × height at `cols` columns. */
export function gridRows(cols, width, height, cellAspect = CELL_ASPECT) {
  if (!(width > 0 && height > 0)) throw new RangeError(`ascii: image size must be positive, got ${width} × ${height}`);
  return Math.max(1, Math.round((cols * height * cellAspect) / width));
}

// sRGB byte → linear light, once.
const LINEAR = new Float64Array(256);
for (let v = 0; v < 256; v++) {
  const c = v / 255;
  LINEAR[v] = c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
}

/** CIE L* of an sRGB colour, 0–1 (0 black, 1 white). */
export function lightness(r, g, b) {
  const y = 0.2126 * LINEAR[r] + 0.7152 * LINEAR[g] + 0.0722 * LINEAR[b];
  const f = y > 216 / 24389 ? Math.cbrt(y) : (24389 / 27 * y + 16) / 116;
  return Math.min(1, Math.max(0, (116 * f - 16) / 100));
}

/**
 * Mean colour of each cell of a cols × rows grid laid over the image.
 * @returns {Uint8ClampedArray} cols × rows RGBA, alpha 255
 */
export function cellColours(image, cols, rows) {
  const { width, height, data } = image;
  const out = new Uint8ClampedArray(cols * rows * 4);
  // One row of cells is summed at a time, in a buffer of a few KB: a buffer for the whole grid
  // would cost more than the summing, its fresh memory faulted in page by page.
  const sums = new Float64Array(cols * 4);
  const colOf = new Uint32Array(width);
  for (let x = 0; x < width; x++) colOf[x] = Math.min(cols - 1, Math.floor((x * cols) / width)) * 4;
  let y = 0;
  for (let row = 0; row < rows; row++) {
    sums.fill(0);
    // The image rows y with min(rows - 1, floor(y · rows / height)) === row.
    for (; y < height && (row === rows - 1 || Math.floor((y * rows) / height) === row); y++) {
      let p = y * width * 4;
      for (let x = 0; x < width; x++, p += 4) {
        const s = colOf[x];
        sums[s] += data[p];
        sums[s + 1] += data[p + 1];
        sums[s + 2] += data[p + 2];
        sums[s + 3]++;
      }
    }
    let q = row * cols * 4;
    for (let s = 0; s < cols * 4; s += 4, q += 4) {
      const n = sums[s + 3] || 1;
      out[q] = Math.round(sums[s] / n);
      out[q + 1] = Math.round(sums[s + 1] / n);
      out[q + 2] = Math.round(sums[s + 2] / n);
      out[q + 3] = 255;
    }
  }
  return out;
}

/**
 * @param {{width: number, height: number, data: Uint8ClampedArray|Uint8Array}} image
 * @param {{cols: number, ramp: string[], invert?: boolean, cellAspect?: number,
 *   shape?: {width: number, height: number}, cells?: typeof cellColours}} o `shape`: the size of
 *   the picture `image` stands for, when it is a reduced copy (the grid's rows follow the
 *   picture's own aspect); `cells`: cellColours() or another with the same results
 * @returns {{text: string, cols: number, rows: number, colours: Uint8ClampedArray}}
 *   `text`: rows lines of exactly cols characters joined by "\n" (no trailing newline);
 *   `colours`: each cell's mean colour, cols × rows RGBA, for "Source colors"
 */
export function asciiArt(image, { cols, ramp, invert = false, cellAspect = CELL_ASPECT, shape = image, cells = cellColours }) {
  if (!Number.isInteger(cols) || cols < 1) throw new RangeError(`ascii: columns must be a whole number ≥ 1, got ${cols}`);
  if (!Array.isArray(ramp) || ramp.length === 0) throw new RangeError('ascii: the ramp needs at least one character');
  // More columns than pixels would only repeat pixels.
  const c = Math.min(cols, shape.width, image.width);
  const rows = Math.min(gridRows(c, shape.width, shape.height, cellAspect), shape.height, image.height);
  const colours = cells(image, c, rows);
  const n = ramp.length;
  // The ramp index of every possible cell colour would be 16M entries; L* of the mean is cheap.
  const lines = new Array(rows);
  const line = new Array(c);
  for (let y = 0; y < rows; y++) {
    for (let x = 0; x < c; x++) {
      const p = (y * c + x) * 4;
      let l = lightness(colours[p], colours[p + 1], colours[p + 2]);
      if (invert) l = 1 - l;
      line[x] = ramp[Math.min(n - 1, Math.floor(l * n))];
    }
    lines[y] = line.join('');
  }
  return { text: lines.join('\n'), cols: c, rows, colours };
}
