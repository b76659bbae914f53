// Compares two pictures of the same size pixel by pixel.
import { PNG } from 'pngjs';
import { readFileSync } from 'node:fs';

export const readPng = (pathOrBuffer) => PNG.sync.read(Buffer.isBuffer(pathOrBuffer) ? pathOrBuffer : readFileSync(pathOrBuffer));

/**
 * How far `b` strays from `a`: per pixel the largest difference over R, G and B (0..255).
 * Returns { max, mean, over(limit) → share of pixels whose difference exceeds limit, worst }
 * where `worst` is the bounding box of the pixels over `limit`.
 */
export function pixelDiff(a, b) {
  if (a.width !== b.width || a.height !== b.height) throw new Error(`sizes differ: ${a.width}×${a.height} against ${b.width}×${b.height}`);
  const n = a.width * a.height;
  const diff = new Uint8Array(n);
  let max = 0, sum = 0;
  for (let i = 0; i < n; i++) {
    const o = i * 4;
    const d = Math.max(Math.abs(a.data[o] - b.data[o]), Math.abs(a.data[o + 1] - b.data[o + 1]), Math.abs(a.data[o + 2] - b.data[o + 2]));
    diff[i] = d;
    if (d > max) max = d;
    sum += d;
  }
  return {
    max,
    mean: sum / n,
    over(limit) {
      let count = 0, x0 = Infinity, y0 = Infinity, x1 = -1, y1 = -1;
      for (let i = 0; i < n; i++) {
        if (diff[i] <= limit) continue;
        count++;
        const x = i % a.width, y = (i / a.width) | 0;
        if (x < x0) x0 = x; if (x > x1) x1 = x; if (y < y0) y0 = y; if (y > y1) y1 = y;
      }
      return { share: count / n, box: count ? { x: x0, y: y0, width: x1 - x0 + 1, height: y1 - y0 + 1 } : null };
    },
  };
}
