// The shared dither, palette and CRT-bake stage used by RED3O's render job and
// VAZAZ's DITHER view. Pure pixel arithmetic: no DOM, no canvas, so the same
// module runs on the page, in a worker and under Node.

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
 * @property {'none'|'bayer2'|'bayer4'|'bayer8'|'floyd'} [dither='bayer8']
 *   `none` quantises every pixel to the nearest of LEVELS, with no pattern.
 * @property {number} [levels=2]      output levels per channel (rgb) or per tone (gray, duo), integer 2–16
 * @property {'rgb'|'gray'|'duo'} [palette='duo']
 * @property {Colour} [color='#2e3fcf'] duotone colour (RED3O's COLOR)
 * @property {Colour} [bg='#f5a623']    duotone colour (RED3O's BG colour)
 * @property {boolean} [crtBake=false] burn phosphor glow, scanlines and vignette into the output
 * @property {number} [crtAmount=70]  bake intensity in percent, 0–100
 * @property {number} [crtScan=3]     scanline pitch in output pixels, integer 2–6
 */

export const DITHER_METHODS = Object.freeze(['none', 'bayer2', 'bayer4', 'bayer8', 'floyd']);
export const PALETTES = Object.freeze(['rgb', 'gray', 'duo']);
export const MIN_LEVELS = 2;
export const MAX_LEVELS = 16;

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
  throw new Error('applyStage: not implemented yet');
}

/**
 * The exact colours that `applyStage` can write for these options, darkest tone
 * first for gray and duo, so that a GIF writer can use them as its colour table
 * without re-quantising. Transparent pixels are not counted.
 * Returns null when the output is not confined to a small table: with the bake
 * on, or for `rgb` with more than 256 combinations (LEVELS 7 and above).
 * @param {StageOptions} [opts]
 * @returns {Array<[number, number, number]> | null}
 */
export function stagePalette(opts = {}) {
  throw new Error('stagePalette: not implemented yet');
}
