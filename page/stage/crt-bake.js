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
      const r = Math.sqrt(dx2[x] + dy2);
      let shade = rowFactor;
      if (r > VIGNETTE_CLEAR) {
        const t = r >= 1 ? 1 : (r - VIGNETTE_CLEAR) / (1 - VIGNETTE_CLEAR);
        shade *= 1 - vignette * t * t * (3 - 2 * t);
      }
      const g = i * 3;
      for (let c = 0; c < 3; c++) {
        const v = data[j + c];
        // screen blend: the glow lifts a channel towards white, never darkens it
        data[j + c] = (v + (255 - v) * glow[g + c] * glowScale) * shade; // the clamped array rounds
      }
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
  const rows = new Uint16Array(n * 3);
  const R = GLOW_RADIUS;
  for (let y = 0; y < height; y++) {
    const rowStart = y * width;
    for (let c = 0; c < 3; c++) {
      let sum = 0;
      for (let x = -R; x < width + R; x++) {
        const enter = x + R;
        if (enter < width) {
          const j = (rowStart + enter) << 2;
          if (data[j + 3] !== 0) sum += data[j + c];
        }
        const leave = x - R - 1;
        if (leave >= 0) {
          const j = (rowStart + leave) << 2;
          if (data[j + 3] !== 0) sum -= data[j + c];
        }
        if (x >= 0) rows[(rowStart + x) * 3 + c] = sum;
      }
    }
  }
  const box = new Uint16Array(n * 3);
  const stride = width * 3;
  for (let col = 0; col < stride; col++) {
    let sum = 0;
    for (let y = -R; y < height + R; y++) {
      const enter = y + R;
      if (enter < height) sum += rows[enter * stride + col];
      const leave = y - R - 1;
      if (leave >= 0) sum -= rows[leave * stride + col];
      if (y >= 0) box[y * stride + col] = sum;
    }
  }
  return box;
}
