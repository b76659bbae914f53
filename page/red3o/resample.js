// Pixel-buffer helpers for frames read back from the GPU. Pure: RGBA byte arrays in, RGBA
// byte arrays out, no DOM. WebGL reads rows bottom-up; frames leave here top-down with
// straight (not premultiplied) alpha, as ImageData holds them.

/**
 * Copies a bottom-up RGBA buffer into top-down rows: into `out` when given (as large as
 * `src`, not `src` itself), else into a new buffer.
 */
export function flipRows(src, width, height, out = new Uint8ClampedArray(width * height * 4)) {
  const row = width * 4;
  for (let y = 0; y < height; y++) out.set(src.subarray((height - 1 - y) * row, (height - y) * row), y * row);
  return out;
}

/**
 * Averages each factor × factor block into one pixel. The average is taken over
 * alpha-weighted colour, so an edge between the object and a transparent background keeps
 * the object's colour with partial alpha instead of darkening towards the cleared black.
 * @param {Uint8Array|Uint8ClampedArray} src  top-down RGBA, width × factor by height × factor
 */
export function boxDownsample(src, width, height, factor) {
  const sw = width * factor;
  const out = new Uint8ClampedArray(width * height * 4);
  const n = factor * factor;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      let r = 0, g = 0, b = 0, a = 0;
      for (let dy = 0; dy < factor; dy++) {
        let i = ((y * factor + dy) * sw + x * factor) * 4;
        for (let dx = 0; dx < factor; dx++, i += 4) {
          const al = src[i + 3];
          r += src[i] * al; g += src[i + 1] * al; b += src[i + 2] * al; a += al;
        }
      }
      const o = (y * width + x) * 4;
      if (a > 0) {
        out[o] = Math.round(r / a); out[o + 1] = Math.round(g / a); out[o + 2] = Math.round(b / a);
        out[o + 3] = Math.round(a / n);
      }
    }
  }
  return out;
}

/** Scales up with hard pixels: each output pixel takes the source pixel under its centre. */
export function nearestResize(src, sw, sh, width, height) {
  const out = new Uint8ClampedArray(width * height * 4);
  const out32 = new Uint32Array(out.buffer);
  const src32 = new Uint32Array(src.buffer, src.byteOffset, sw * sh);
  for (let y = 0; y < height; y++) {
    const sy = Math.min(sh - 1, Math.floor(((y + 0.5) * sh) / height));
    for (let x = 0; x < width; x++) {
      const sx = Math.min(sw - 1, Math.floor(((x + 0.5) * sw) / width));
      out32[y * width + x] = src32[sy * sw + sx];
    }
  }
  return out;
}
