// HEX's EXTRACT: the image's main colours, most used first.
//
// An image with no more distinct colours than asked for yields exactly those colours (ordered by
// pixel count): a flat, two-tone or all-white image never gets invented shades or duplicates.
// Otherwise the colours come from k-means clustering in CIELAB, where Euclidean distance is the
// CIE76 colour difference ΔE, so the clusters are judged as the eye judges colours:
//   1. a regular subsample of the image (at most SAMPLE_LIMIT pixels) is converted to Lab and
//      gathered into a weighted histogram of small Lab cells (1 ΔE on a side);
//   2. seeds are picked deterministically, k-means++ style: the heaviest cell first, then
//      again and again the cell whose weight × (distance to its nearest seed)^SEED_POWER is
//      largest;
//   3. Lloyd iterations move each centre to the weighted mean of its cells until nothing moves
//      (or MAX_ITERATIONS); then MEDIAN_STEPS Weiszfeld steps move it towards its cells'
//      weighted median, which lowers the mean colour difference (what a palette is judged by)
//      where the mean only lowers the mean squared one;
//   4. k-means ends in a different local optimum for different seeds: steps 2–3 run once for
//      each SEED_POWERS entry (the larger power gives small far-off colour groups, an accent,
//      their own seed sooner) and the palette with the lower mean ΔE to the cells is kept;
//   5. a colour's share is its cells' weight; centres that end up empty, or equal to another
//      once taken back to sRGB, are dropped, so the list never holds duplicates.
// (image-q's Wu quantiser was measured against this in `make bench-vazaz`: slower by far, and
// further off in mean CIEDE2000.)
import { rgbToLab, labToRgb } from './colour-space.js';
import { hexText as hexOf } from './geometry.js';

export const SWATCHES_MIN = 3;
export const SWATCHES_MAX = 16;
/** Pixels the quantiser looks at, at most: a regular subsample of larger images. */
export const SAMPLE_LIMIT = 120000;

const MAX_ITERATIONS = 24;
const MEDIAN_STEPS = 3;
const SEED_POWERS = [2, 3];

/**
 * Distinct opaque colours of the image with their pixel counts, or null once there are more
 * than `limit` of them.
 */
export function distinctColours(data, limit) {
  const counts = new Map();
  for (let i = 0; i < data.length; i += 4) {
    const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    const n = counts.get(key);
    if (n === undefined) {
      if (counts.size >= limit) return null;
      counts.set(key, 1);
    } else {
      counts.set(key, n + 1);
    }
  }
  return counts;
}

/**
 * @param {{width: number, height: number, data: Uint8ClampedArray|Uint8Array}} image opaque RGBA
 * @param {number} count SWATCHES, 3–16
 * @param {{sample?: {width: number, height: number, data: Uint8ClampedArray|Uint8Array}}} [o]
 *   `sample`: a reduced copy of the image to cluster instead of the image itself (the colours
 *   are still counted on the image, so a few-colour image keeps its exact colours)
 * @returns {Array<{rgb: [number, number, number], hex: string, share: number}>}
 *   at most `count` colours, no two alike, largest share first; shares sum to 1
 *   (empty for an image without pixels)
 */
export function extractPalette(image, count, { sample = image } = {}) {
  if (!Number.isInteger(count) || count < 1) throw new RangeError(`extract: SWATCHES must be a whole number ≥ 1, got ${count}`);
  const { data } = image;
  const pixels = data.length >> 2;
  if (pixels === 0) return [];

  const few = distinctColours(data, count);
  if (few) {
    return [...few.entries()]
      .sort((a, b) => b[1] - a[1] || a[0] - b[0])
      .map(([key, n]) => {
        const rgb = [(key >> 16) & 255, (key >> 8) & 255, key & 255];
        return { rgb, hex: hexOf(...rgb), share: n / pixels };
      });
  }

  const { cells, weights } = labHistogram(sample.data, sample.data.length >> 2);
  const { centres, tally } = kmeans(cells, weights, count);

  const byHex = new Map();
  let total = 0;
  for (let k = 0; k < tally.length; k++) total += tally[k];
  centres.forEach((lab, k) => {
    if (!tally[k]) return;
    const rgb = labToRgb(lab[0], lab[1], lab[2]);
    const hex = hexOf(...rgb);
    const seen = byHex.get(hex);
    if (seen) seen.share += tally[k] / total;
    else byHex.set(hex, { rgb, hex, share: tally[k] / total });
  });
  return [...byHex.values()].sort((a, b) => b.share - a.share || (a.hex < b.hex ? -1 : 1));
}

/**
 * The subsample's Lab colours, gathered into cells of 1 ΔE: each occupied cell's mean Lab colour
 * and its pixel count.
 * @returns {{cells: Float64Array, weights: Float64Array}} cells: L, a, b per cell
 */
export function labHistogram(data, pixels) {
  const step = Math.max(1, Math.ceil(pixels / SAMPLE_LIMIT));
  const seen = new Map(); // sRGB key → { cell, L, a, b }
  const cellOf = new Map(); // Lab cell key → cell index
  const sums = [];
  const weights = [];
  for (let p = 0; p < pixels; p += step) {
    const i = p * 4;
    const key = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    let colour = seen.get(key);
    if (colour === undefined) {
      const [L, a, b] = rgbToLab(data[i], data[i + 1], data[i + 2]);
      // L* 0…100 and a*, b* within ±128 for sRGB: 101 × 257 × 257 cells at most.
      const ck = (Math.round(L) * 257 + Math.round(a) + 128) * 257 + Math.round(b) + 128;
      let cell = cellOf.get(ck);
      if (cell === undefined) {
        cell = weights.length;
        cellOf.set(ck, cell);
        weights.push(0);
        sums.push(0, 0, 0);
      }
      colour = { cell, L, a, b };
      seen.set(key, colour);
    }
    const c = colour.cell;
    weights[c]++;
    sums[c * 3] += colour.L;
    sums[c * 3 + 1] += colour.a;
    sums[c * 3 + 2] += colour.b;
  }
  const cells = new Float64Array(weights.length * 3);
  for (let c = 0; c < weights.length; c++) {
    cells[c * 3] = sums[c * 3] / weights[c];
    cells[c * 3 + 1] = sums[c * 3 + 1] / weights[c];
    cells[c * 3 + 2] = sums[c * 3 + 2] / weights[c];
  }
  return { cells, weights: Float64Array.from(weights) };
}

/**
 * Weighted k-means over Lab cells with deterministic k-means++ seeding, the best of one run per
 * seeding power.
 * @returns {{centres: Array<[number, number, number]>, tally: Float64Array}}
 */
export function kmeans(cells, weights, k) {
  let best = null;
  for (const power of SEED_POWERS) {
    const run = clustered(cells, weights, k, power);
    if (!best || run.spread < best.spread) best = run;
  }
  return { centres: best.centres, tally: best.tally };
}

// The index of the centre nearest to (L, a, b); its squared distance is left in nearestSquared[0].
const nearestSquared = new Float64Array(1);
function nearestCentre(L, a, b, centres) {
  let best = 0;
  let bestD = Infinity;
  for (let j = 0; j < centres.length; j++) {
    const q = centres[j];
    const dl = L - q[0], da = a - q[1], db = b - q[2];
    const d = dl * dl + da * da + db * db;
    if (d < bestD) { bestD = d; best = j; }
  }
  nearestSquared[0] = bestD;
  return best;
}

function clustered(cells, weights, k, seedPower) {
  const n = weights.length;
  const nearest = new Float64Array(n).fill(Infinity);
  const centres = [];
  let pick = 0;
  for (let c = 1; c < n; c++) if (weights[c] > weights[pick]) pick = c;
  while (centres.length < Math.min(k, n)) {
    const centre = [cells[pick * 3], cells[pick * 3 + 1], cells[pick * 3 + 2]];
    centres.push(centre);
    let bestScore = 0;
    pick = -1;
    for (let c = 0; c < n; c++) {
      const dl = cells[c * 3] - centre[0], da = cells[c * 3 + 1] - centre[1], db = cells[c * 3 + 2] - centre[2];
      const d = dl * dl + da * da + db * db;
      if (d < nearest[c]) nearest[c] = d;
      const score = (seedPower === 2 ? nearest[c] : nearest[c] ** (seedPower / 2)) * weights[c];
      if (score > bestScore) { bestScore = score; pick = c; }
    }
    if (pick < 0) break; // every cell sits on a centre already
  }

  const m = centres.length;
  const owner = new Int32Array(n).fill(-1);
  const tally = new Float64Array(m);
  const sums = new Float64Array(m * 3);
  for (let iter = 0; iter < MAX_ITERATIONS; iter++) {
    let moved = 0;
    tally.fill(0);
    sums.fill(0);
    for (let c = 0; c < n; c++) {
      const L = cells[c * 3], a = cells[c * 3 + 1], b = cells[c * 3 + 2];
      const best = nearestCentre(L, a, b, centres);
      if (owner[c] !== best) { owner[c] = best; moved++; }
      const w = weights[c];
      tally[best] += w;
      sums[best * 3] += L * w;
      sums[best * 3 + 1] += a * w;
      sums[best * 3 + 2] += b * w;
    }
    for (let j = 0; j < m; j++) {
      if (tally[j]) centres[j] = [sums[j * 3] / tally[j], sums[j * 3 + 1] / tally[j], sums[j * 3 + 2] / tally[j]];
    }
    if (!moved) break;
  }

  // Weiszfeld steps: each cell weighs in by weight ÷ distance (floored, so a cell on its centre
  // does not take it over); the last step's owners give the shares and the spread.
  let spread = 0;
  const pull = new Float64Array(m);
  for (let step = 0; step <= MEDIAN_STEPS; step++) {
    pull.fill(0);
    tally.fill(0);
    sums.fill(0);
    spread = 0;
    for (let c = 0; c < n; c++) {
      const L = cells[c * 3], a = cells[c * 3 + 1], b = cells[c * 3 + 2];
      const best = nearestCentre(L, a, b, centres);
      const distance = Math.sqrt(nearestSquared[0]);
      spread += weights[c] * distance;
      tally[best] += weights[c];
      const w = weights[c] / Math.max(distance, 0.5);
      pull[best] += w;
      sums[best * 3] += L * w;
      sums[best * 3 + 1] += a * w;
      sums[best * 3 + 2] += b * w;
    }
    if (step === MEDIAN_STEPS) break; // the centres the shares and spread were taken for
    for (let j = 0; j < m; j++) {
      if (pull[j]) centres[j] = [sums[j * 3] / pull[j], sums[j * 3 + 1] / pull[j], sums[j * 3 + 2] / pull[j]];
    }
  }
  return { centres, tally, spread };
}
