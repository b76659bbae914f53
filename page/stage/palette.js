// Colour parsing, the grey formula and the colours of each palette's levels.

/**
 * Grey value of an sRGB pixel: the Rec. 601 luma Y' = 0.299 R' + 0.587 G' +
 * 0.114 B' in fixed point (77, 150 and 29 out of 256, which sum to 256 so white
 * stays 255). The dither loops inline this formula; these names document it.
 */
export const LUMA_R = 77;
export const LUMA_G = 150;
export const LUMA_B = 29;

/** @param {number} r @param {number} g @param {number} b @returns {number} 0–255 */
export function luma(r, g, b) {
  return (LUMA_R * r + LUMA_G * g + LUMA_B * b + 128) >> 8;
}

/**
 * "#rrggbb", "#rgb" or an [r, g, b] triple of integers 0–255 → [r, g, b].
 * @param {string | number[]} colour
 * @param {string} name used in the error message
 * @returns {[number, number, number]}
 */
export function parseColour(colour, name = 'colour') {
  if (typeof colour === 'string') {
    const hex = /^#([0-9a-f]{3}|[0-9a-f]{6})$/i.exec(colour.trim());
    if (hex) {
      let digits = hex[1];
      if (digits.length === 3) digits = digits.replace(/./g, (d) => d + d);
      const n = parseInt(digits, 16);
      return [(n >> 16) & 255, (n >> 8) & 255, n & 255];
    }
  } else if (Array.isArray(colour) && colour.length === 3 &&
             colour.every((c) => Number.isInteger(c) && c >= 0 && c <= 255)) {
    return [colour[0], colour[1], colour[2]];
  }
  throw new TypeError(`${name} must be "#rrggbb" or [r, g, b] with 0–255, got ${JSON.stringify(colour)}`);
}

/**
 * The colour of every tone level of the `gray` and `duo` palettes, darkest first.
 *
 * Grey: level k is the grey k · 255 / (L − 1).
 * Duotone: the darker of the two colours (by luma) takes the dark end, so an
 * object drawn in COLOR on a BG backdrop keeps its look whichever of the two is
 * lighter; the levels between are even blends of the two colours.
 * @param {'gray'|'duo'} palette
 * @param {number} levels
 * @param {[number, number, number]} color
 * @param {[number, number, number]} bg
 * @returns {Array<[number, number, number]>}
 */
export function toneColours(palette, levels, color, bg) {
  const colours = [];
  if (palette === 'gray') {
    for (let k = 0; k < levels; k++) {
      const v = Math.round((k * 255) / (levels - 1));
      colours.push([v, v, v]);
    }
    return colours;
  }
  const colorIsDarker = luma(...color) <= luma(...bg);
  const dark = colorIsDarker ? color : bg;
  const light = colorIsDarker ? bg : color;
  for (let k = 0; k < levels; k++) {
    const t = k / (levels - 1);
    colours.push([0, 1, 2].map((c) => Math.round(dark[c] + (light[c] - dark[c]) * t)));
  }
  return colours;
}

/**
 * Pack colours as opaque RGBA words in the platform's byte order, so a loop
 * can write a whole pixel through a Uint32Array view.
 * @param {Array<[number, number, number]>} colours
 * @returns {Uint32Array}
 */
export function packOpaque(colours) {
  const words = new Uint32Array(colours.length);
  const bytes = new Uint8Array(words.buffer);
  colours.forEach(([r, g, b], k) => {
    bytes[4 * k] = r;
    bytes[4 * k + 1] = g;
    bytes[4 * k + 2] = b;
    bytes[4 * k + 3] = 255;
  });
  return words;
}
