// Readies the reduced JPEG decoder, and the ASCII art made from its copy, before the first
// picture comes. A script engine runs a function it has not seen slowly until it has compiled it
// for the values it meets, so a first picture's decode takes several times as long as later
// ones. A small picture of the
// same kind, encoded here and decoded a few times while the user has yet to choose a file,
// takes that cost instead.
import { decodeJpegReduced } from './jpeg-reduced.js';
import { analysisImage } from './analysis.js';
import { asciiArt, RAMPS } from './ascii-art.js';

const SIZE = [320, 180];
const ROUNDS = 24;

/** A small JPEG with gradients, texture and edges, made by the platform's encoder; null where it has none. */
async function warmUpPicture() {
  if (typeof OffscreenCanvas !== 'function') return null;
  const [w, h] = SIZE;
  const canvas = new OffscreenCanvas(w, h);
  const ctx = canvas.getContext('2d');
  if (!ctx || typeof canvas.convertToBlob !== 'function') return null;
  const sky = ctx.createLinearGradient(0, 0, w, h);
  sky.addColorStop(0, '#1d2b5a');
  sky.addColorStop(1, '#f4b860');
  ctx.fillStyle = sky;
  ctx.fillRect(0, 0, w, h);
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
  for (let i = 0; i < 400; i++) {
    ctx.fillStyle = `rgb(${(random() * 256) | 0},${(random() * 256) | 0},${(random() * 256) | 0})`;
    ctx.fillRect(random() * w, random() * h, 1 + random() * 24, 1 + random() * 24);
  }
  const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.92 });
  return new Uint8Array(await blob.arrayBuffer());
}

/**
 * Decodes the warm-up picture ROUNDS times at both scales (with `kernel`, the WebAssembly loops,
 * where there is one: its first runs are slower too; `cells` averages the cells for the copy and
 * the art, as the worker's jobs do), one decode per task, so that a job
 * sent meanwhile runs between two of them. Resolves with the rounds done (0 where the platform
 * cannot make the picture); never rejects.
 */
export async function warmUpDecoder({ rounds = ROUNDS, kernel = null, cells = undefined } = {}) {
  let bytes;
  try {
    bytes = await warmUpPicture();
  } catch {
    return 0;
  }
  if (!bytes) return 0;
  for (let i = 0; i < rounds; i++) {
    try {
      const copy = decodeJpegReduced(bytes, { scale: i % 2 ? 8 : 4, kernel });
      asciiArt(analysisImage(copy, 60, cells), { cols: 40 + i, ramp: Array.from(RAMPS.classic), shape: copy.own, cells });
    } catch {
      return i;
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return rounds;
}
