// The CRT bake: burns the console glass's three effects into an image's pixels
// so that they survive export — a phosphor glow, horizontal scanlines and a
// vignette — each scaled by one intensity.
//
// At intensity 0.7 (the page's default 70 %) the scanlines and the vignette
// match the on-screen glass: every scanline row is darkened by 35 %, and the
// vignette is clear out to 55 % of the way to the corners and darkens by 55 %
// at the corners.

const GLOW_RADIUS = 2;              // box blur half-width, output pixels
const GLOW_AT_FULL = 0.35;          // screen-blend weight of the glow at 100 %
const SCANLINE_AT_FULL = 0.5;       // darkening of a scanline row at 100 %
const VIGNETTE_AT_FULL = 0.55 / 0.7; // darkening at the corners at 100 %
const VIGNETTE_CLEAR = 0.55;        // radius (corner = 1) up to which nothing darkens

/**
 * Bake the CRT look into `data` in place. Pixels with alpha 0 stay as they are
 * and give off no glow.
 * @param {Uint8ClampedArray} data RGBA
 * @param {number} width
 * @param {number} height
 * @param {number} intensity 0–1
 * @param {number} pitch scanline period in pixels: the last row of every period is a scanline
 */
export function bakeCrt(data, width, height, intensity, pitch) {
  if (intensity <= 0 || width === 0 || height === 0) return;
  const glow = glowSums(data, width, height);
  const glowScale = (GLOW_AT_FULL * intensity) / (255 * (2 * GLOW_RADIUS + 1) ** 2);
  const scanline = 1 - SCANLINE_AT_FULL * intensity;
  const vignette = VIGNETTE_AT_FULL * intensity;

  // The vignette is an ellipse with the image's proportions, radius 1 at the corners.
  const dx2 = new Float32Array(width);
  const halfW = width / 2;
  const halfH = height / 2;
  for (let x = 0; x < width; x++) dx2[x] = ((x + 0.5 - halfW) / halfW) ** 2 / 2;

  let i = 0;
  for (let y = 0; y < height; y++) {
    const dy2 = ((y + 0.5 - halfH) / halfH) ** 2 / 2;
    const rowFactor = y % pitch === pitch - 1 ? scanline : 1;
    for (let x = 0; x < width; x++, i++) {
      const j = i << 2;
      if (data[j + 3] === 0) continue;
      let shade = rowFactor;
      const r2 = dx2[x] + dy2;
      if (r2 > VIGNETTE_CLEAR * VIGNETTE_CLEAR) {
        const radius = Math.sqrt(r2);
        const t = radius >= 1 ? 1 : (radius - VIGNETTE_CLEAR) / (1 - VIGNETTE_CLEAR);
        shade *= 1 - vignette * t * t * (3 - 2 * t);
      }
      // screen blend: the glow lifts a channel towards white, never darkens it
      const g = i * 3;
      const red = data[j]; const green = data[j + 1]; const blue = data[j + 2];
      data[j] = (red + (255 - red) * glow[g] * glowScale) * shade; // the clamped array rounds
      data[j + 1] = (green + (255 - green) * glow[g + 1] * glowScale) * shade;
      data[j + 2] = (blue + (255 - blue) * glow[g + 2] * glowScale) * shade;
    }
  }
}

/**
 * Sums of each channel over a (2R + 1)² box around every pixel, transparent
 * pixels and the outside of the image counting as black. Two running-sum
 * passes, one along rows and one down columns, so the cost does not grow with R.
 * @returns {Uint16Array} 3 sums per pixel (at most 25 · 255, fits 16 bits)
 */
function glowSums(data, width, height) {
  const n = width * height;
  const R = GLOW_RADIUS;

  // RGB with the transparent pixels blacked out, so the passes need no alpha tests
  const rgb = new Uint8Array(n * 3);
  for (let i = 0, j = 0; i < n * 3; i += 3, j += 4) {
    if (data[j + 3] === 0) continue;
    rgb[i] = data[j]; rgb[i + 1] = data[j + 1]; rgb[i + 2] = data[j + 2];
  }

  const stride = width * 3;
  const rows = new Uint16Array(n * 3);
  for (let y = 0; y < height; y++) {
    const row = y * stride;
    let r = 0; let g = 0; let b = 0;
    for (let x = 0; x < R && x < width; x++) { // the window's right half, before the first pixel
      r += rgb[row + 3 * x]; g += rgb[row + 3 * x + 1]; b += rgb[row + 3 * x + 2];
    }
    for (let x = 0; x < width; x++) {
      const enter = x + R;
      if (enter < width) { const k = row + 3 * enter; r += rgb[k]; g += rgb[k + 1]; b += rgb[k + 2]; }
      const leave = x - R - 1;
      if (leave >= 0) { const k = row + 3 * leave; r -= rgb[k]; g -= rgb[k + 1]; b -= rgb[k + 2]; }
      const k = row + 3 * x;
      rows[k] = r; rows[k + 1] = g; rows[k + 2] = b;
    }
  }

  // down the columns, all columns of a row at once so memory is read in order
  const box = new Uint16Array(n * 3);
  const sums = new Uint32Array(stride);
  for (let y = 0; y < R && y < height; y++) {
    for (let k = 0, at = y * stride; k < stride; k++) sums[k] += rows[at + k];
  }
  for (let y = 0; y < height; y++) {
    const enter = y + R;
    if (enter < height) for (let k = 0, at = enter * stride; k < stride; k++) sums[k] += rows[at + k];
    const leave = y - R - 1;
    if (leave >= 0) for (let k = 0, at = leave * stride; k < stride; k++) sums[k] -= rows[at + k];
    box.set(sums, y * stride);
  }
  return box;
}
