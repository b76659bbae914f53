// Turning a colour function of continuous pixel coordinates into an opaque 8-bit RGBA
// buffer, with supersampled anti-aliasing and seeded sensor grain.
import { hash2 } from './prng.mjs';

/**
 * shade(x, y) → [r, g, b] in 0..255 (floats), for a point in pixel units (pixel centres at +0.5).
 * Returns RGBA bytes, alpha always 255.
 */
export function rasterise(width, height, shade, { samples = 4, grain = 0, seed = 1 } = {}) {
  const out = new Uint8Array(width * height * 4);
  const n = samples * samples;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let r = 0;
      let g = 0;
      let b = 0;
      for (let sy = 0; sy < samples; sy++) {
        for (let sx = 0; sx < samples; sx++) {
          const c = shade(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples);
          r += c[0];
          g += c[1];
          b += c[2];
        }
      }
      // Grain is one value per pixel shared by the channels, as a luminance noise.
      const noise = grain ? (hash2(x, y, seed) + hash2(x, y, seed + 7) - 1) * grain : 0;
      const o = (y * width + x) * 4;
      out[o] = clampByte(r / n + noise);
      out[o + 1] = clampByte(g / n + noise);
      out[o + 2] = clampByte(b / n + noise);
      out[o + 3] = 255;
    }
  }
  return out;
}

const clampByte = (v) => (v <= 0 ? 0 : v >= 255 ? 255 : Math.round(v));
