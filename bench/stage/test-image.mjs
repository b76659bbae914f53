// A deterministic photograph-like test image: a graded sky, a sun with a soft
// halo, layered hills with textured ground, and film grain, so both dithers
// meet smooth gradients, hard edges and fine noise as they would in a photo.

/** Seeded value noise in 0–1, smooth between integer lattice points. */
function valueNoise(seed) {
  const lattice = new Float32Array(256);
  let s = seed >>> 0;
  for (let i = 0; i < 256; i++) lattice[i] = ((s = (s * 1664525 + 1013904223) >>> 0) >>> 8) / 0x1000000;
  const at = (x, y) => lattice[(x * 57 + y * 131 + ((x * y) & 255)) & 255];
  return (x, y) => {
    const xi = Math.floor(x); const yi = Math.floor(y);
    const fx = x - xi; const fy = y - yi;
    const sx = fx * fx * (3 - 2 * fx); const sy = fy * fy * (3 - 2 * fy);
    const top = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
    const bottom = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
    return top + (bottom - top) * sy;
  };
}

/**
 * @param {number} width
 * @param {number} height
 * @returns {{width: number, height: number, data: Uint8ClampedArray}}
 */
export function photoLikeImage(width = 1920, height = 1080) {
  const noise = valueNoise(7);
  const data = new Uint8ClampedArray(width * height * 4);
  let grain = 99991;
  const sunX = width * 0.68; const sunY = height * 0.3; const sunR = height * 0.07;
  for (let y = 0; y < height; y++) {
    const v = y / height;
    for (let x = 0; x < width; x++) {
      const u = x / width;
      const hill1 = 0.62 + 0.06 * Math.sin(u * 7.1) + 0.04 * noise(u * 12, 3);
      const hill2 = 0.74 + 0.05 * Math.sin(u * 3.3 + 1.7) + 0.03 * noise(u * 20, 9);
      let r; let g; let b;
      if (v < hill1) {
        // sky: deep blue at the top to a warm haze at the horizon, plus the sun
        const t = v / hill1;
        r = 40 + 190 * t; g = 80 + 130 * t; b = 170 + 40 * t;
        const d = Math.hypot(x - sunX, y - sunY) / sunR;
        const light = d < 1 ? 1 : Math.exp(-(d - 1) * 1.5) * 0.8;
        r += (255 - r) * light; g += (245 - g) * light; b += (200 - b) * light;
        const cloud = Math.max(0, noise(u * 9, v * 22) * noise(u * 31, v * 60) * 2.2 - 0.5);
        r += cloud * 60; g += cloud * 60; b += cloud * 50;
      } else {
        const far = v < hill2;
        const tex = noise(x / 9, y / 9) * 0.6 + noise(x / 37, y / 29) * 0.4;
        const shade = far ? 0.55 + 0.35 * tex : 0.25 + 0.5 * tex * (1.2 - v);
        r = (far ? 90 : 70) * shade * 1.6; g = (far ? 120 : 110) * shade * 1.6; b = (far ? 110 : 50) * shade * 1.6;
      }
      grain = (grain * 1103515245 + 12345) >>> 0;
      const n = ((grain >>> 24) - 128) / 14;
      const i = (y * width + x) * 4;
      data[i] = r + n; data[i + 1] = g + n; data[i + 2] = b + n; data[i + 3] = 255;
    }
  }
  return { width, height, data };
}
