// Generates the edge-shadow strips of the console's glass into build/media/: for each inset
// shadow the units draw (`inset 0 0 <blur> rgba(0,0,0,<alpha>)`), four one-pixel-thick PNG
// strips, one per edge, that the style sheets lay along the box's edges as background images.
//
// Why not the box-shadow itself: where the web view draws in software, an inset shadow is
// blurred again on every repaint beneath it. The two the units carry (the screen's 60px and the
// vignette's 90px) were a quarter of a full repaint of both units at the plainest glass (≈ 20
// of ≈ 76 ms in WebKitGTK, Xvfb); strips drawn from a bitmap cost next to nothing.
//
// The pixels are the shadow's own: an inset shadow is the box's outside, blurred by a Gaussian
// of σ = blur ÷ 2 and clipped to the box, so along an edge its opacity at depth d is
// alpha × (1 − Φ(d ÷ σ)). Two strips overlap in a corner as 1 − (1 − a)(1 − b), within
// 0.21 × a × b of the shadow's own corner, and the corners lie on the screen's near-black.
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const DEFAULT_DIR = path.join(ROOT, 'build/media');

/** The inset shadows to stand in for: the file names' stem and the shadow's blur and alpha. */
export const EDGE_SHADOWS = [
  { name: 'edge-60', blur: 60, alpha: 0.7 },
  { name: 'edge-90', blur: 90, alpha: 0.65 },
];
export const EDGES = ['top', 'bottom', 'left', 'right'];

/** Error function, Abramowitz & Stegun 7.1.26 (|error| < 1.5e-7). */
function erf(x) {
  const sign = Math.sign(x);
  const ax = Math.abs(x);
  const t = 1 / (1 + 0.3275911 * ax);
  const poly = ((((1.061405429 * t - 1.453152027) * t + 1.421413741) * t - 0.284496736) * t + 0.254829592) * t;
  return sign * (1 - poly * Math.exp(-ax * ax));
}
const normalCdf = (z) => 0.5 * (1 + erf(z / Math.SQRT2));

/**
 * The shadow's opacity at each pixel's depth from the edge, out to 3σ (where it is < 0.2 %).
 * @returns {number[]} 0…1, deepest last
 */
export function edgeProfile(blur, alpha) {
  const sigma = blur / 2;
  const depth = Math.ceil(3 * sigma);
  return Array.from({ length: depth }, (_, i) => alpha * (1 - normalCdf((i + 0.5) / sigma)));
}

/** One edge's strip: black, its opacity falling away from `edge`. */
export function edgeStrip(profile, edge) {
  const n = profile.length;
  const across = edge === 'left' || edge === 'right';
  const png = new PNG({ width: across ? n : 1, height: across ? 1 : n });
  for (let i = 0; i < n; i++) {
    const at = edge === 'top' || edge === 'left' ? i : n - 1 - i;
    png.data[at * 4 + 3] = Math.round(profile[i] * 255);
  }
  return PNG.sync.write(png);
}

export async function buildEdgeShadows(outDir = DEFAULT_DIR) {
  mkdirSync(outDir, { recursive: true });
  for (const { name, blur, alpha } of EDGE_SHADOWS) {
    const profile = edgeProfile(blur, alpha);
    for (const edge of EDGES) writeFileSync(path.join(outDir, `${name}-${edge}.png`), edgeStrip(profile, edge));
  }
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await buildEdgeShadows(process.argv[2] ? path.resolve(process.argv[2]) : DEFAULT_DIR);
  console.log('edge shadows: build/media/edge-*.png');
}
