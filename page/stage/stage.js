// The shared dither, palette and CRT-bake stage used by RED3O's render job and
// VAZAZ's DITHER view. Pure pixel arithmetic: no DOM, no canvas, so the same
// module runs on the page, in a worker and under Node.
//
// Order of work: the dither quantises (per channel for Full RGB, the luma for
// Grayscale and Duotone) and writes each level's palette colour in the same
// pass; the bake, when asked for, then works on the finished output pixels.

import { levelValues } from './levels.js';
import { parseColour, toneColours, packOpaque } from './palette.js';
import { METHODS, ditherMethod } from './methods.js';
import { bakeCrt } from './crt-bake.js';

/**
 * @typedef {{width: number, height: number, data: Uint8ClampedArray}} RgbaImage
 *   Row-major RGBA, 4 bytes per pixel, like ImageData.
 */

/**
 * @typedef {string | [number, number, number]} Colour
 *   "#rrggbb" (or "#rgb") as a colour input gives it, or an [r, g, b] triple of 0–255.
 */

/**
 * @typedef {object} StageOptions
 * @property {string} [dither='bayer8'] the id of a method in methods.js;
 *   `none` quantises every pixel to the nearest of LEVELS, with no pattern.
 * @property {number} [levels=2]      output levels per channel (rgb) or per tone (gray, duo), integer 2–16
 * @property {'rgb'|'gray'|'duo'} [palette='duo']
 * @property {Colour} [color='#2e3fcf'] duotone colour (RED3O's COLOR)
 * @property {Colour} [bg='#f5a623']    duotone colour (RED3O's BG colour)
 * @property {boolean} [crtBake=false] burn phosphor glow, scanlines and vignette into the output
 * @property {number} [crtAmount=70]  bake intensity in percent, 0–100
 * @property {number} [crtScan=3]     scanline pitch in output pixels, integer 2–6
 */

export const DITHER_METHODS = Object.freeze(METHODS.map((m) => m.id));
export const PALETTES = Object.freeze(['rgb', 'gray', 'duo']);
export const MIN_LEVELS = 2;
export const MAX_LEVELS = 16;
export const MIN_SCAN = 2;
export const MAX_SCAN = 6;

/** The page's defaults: Bayer 8x8, two levels, duotone in RED3O's default colours, bake off. */
export const STAGE_DEFAULTS = Object.freeze({
  dither: 'bayer8',
  levels: 2,
  palette: 'duo',
  color: '#2e3fcf',
  bg: '#f5a623',
  crtBake: false,
  crtAmount: 70,
  crtScan: 3,
});

/**
 * Dither `image` to LEVELS, map it onto the palette and, when `crtBake` is set,
 * burn the CRT look into it. Pixels with alpha 0 pass through untouched; every
 * other pixel keeps its alpha.
 * @param {RgbaImage} image
 * @param {StageOptions} [opts]
 * @returns {RgbaImage} a new image of the same size; the input is not modified
 * @throws {TypeError|RangeError} on a malformed image or an unknown option value
 */
export function applyStage(image, opts = {}) {
  const { width, height, data } = checkImage(image);
  const o = resolveOptions(opts);
  const out = new Uint8ClampedArray(width * height * 4);

  const method = ditherMethod(o.dither);
  if (o.palette === 'rgb') method.rgb(data, out, width, height, o.levels, levelValues(o.levels));
  else method.tone(data, out, width, height, o.levels, packOpaque(toneColours(o.palette, o.levels, o.color, o.bg)));

  if (o.crtBake) bakeCrt(out, width, height, o.crtAmount / 100, o.crtScan);
  return { width, height, data: out };
}

/**
 * The exact colours that `applyStage` can write for these options, darkest tone
 * first for gray and duo (level order), so that a GIF writer can use them as its
 * colour table without re-quantising. Transparent pixels are not counted.
 * Returns null when the output is not confined to a small table: with the bake
 * on, or for `rgb` with more than 256 combinations (LEVELS 7 and above).
 * For `rgb` the entries run red-major: index (r · L + g) · L + b.
 * @param {StageOptions} [opts]
 * @returns {Array<[number, number, number]> | null}
 */
export function stagePalette(opts = {}) {
  const o = resolveOptions(opts);
  if (o.crtBake) return null;
  if (o.palette !== 'rgb') return toneColours(o.palette, o.levels, o.color, o.bg);
  if (o.levels ** 3 > 256) return null;
  const values = Array.from(levelValues(o.levels));
  const colours = [];
  for (const r of values) for (const g of values) for (const b of values) colours.push([r, g, b]);
  return colours;
}

function checkImage(image) {
  if (!image || typeof image !== 'object') throw new TypeError('stage: image must be {width, height, data}');
  const { width, height, data } = image;
  if (!Number.isInteger(width) || width < 0 || !Number.isInteger(height) || height < 0) {
    throw new RangeError(`stage: image size must be whole numbers, got ${width} × ${height}`);
  }
  if (!(data instanceof Uint8ClampedArray || data instanceof Uint8Array)) {
    throw new TypeError('stage: image.data must be a Uint8ClampedArray of RGBA bytes');
  }
  if (data.length !== width * height * 4) {
    throw new RangeError(`stage: image.data holds ${data.length} bytes, ${width} × ${height} RGBA needs ${width * height * 4}`);
  }
  return { width, height, data };
}

function resolveOptions(opts) {
  // an option left out, or given as undefined, takes its default
  const o = { ...STAGE_DEFAULTS };
  for (const [key, value] of Object.entries(opts ?? {})) if (value !== undefined) o[key] = value;
  if (!DITHER_METHODS.includes(o.dither)) {
    throw new RangeError(`stage: dither must be one of ${DITHER_METHODS.join(', ')}, got ${JSON.stringify(o.dither)}`);
  }
  if (!PALETTES.includes(o.palette)) {
    throw new RangeError(`stage: palette must be one of ${PALETTES.join(', ')}, got ${JSON.stringify(o.palette)}`);
  }
  if (!Number.isInteger(o.levels) || o.levels < MIN_LEVELS || o.levels > MAX_LEVELS) {
    throw new RangeError(`stage: levels must be a whole number from ${MIN_LEVELS} to ${MAX_LEVELS}, got ${JSON.stringify(o.levels)}`);
  }
  if (typeof o.crtBake !== 'boolean') throw new TypeError(`stage: crtBake must be true or false, got ${JSON.stringify(o.crtBake)}`);
  if (typeof o.crtAmount !== 'number' || !(o.crtAmount >= 0 && o.crtAmount <= 100)) {
    throw new RangeError(`stage: crtAmount must be a percentage from 0 to 100, got ${JSON.stringify(o.crtAmount)}`);
  }
  if (!Number.isInteger(o.crtScan) || o.crtScan < MIN_SCAN || o.crtScan > MAX_SCAN) {
    throw new RangeError(`stage: crtScan must be a whole number of pixels from ${MIN_SCAN} to ${MAX_SCAN}, got ${JSON.stringify(o.crtScan)}`);
  }
  o.color = parseColour(o.color, 'stage: color');
  o.bg = parseColour(o.bg, 'stage: bg');
  return o;
}
