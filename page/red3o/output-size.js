// Output frame arithmetic shared by the crop guide, the crop label and the render job.
// Pure: no DOM, no three.js.
//
// The live view is always the full 16:9 master frame. Every output aspect is at most as
// wide as 16:9, so its crop keeps the master's full height and is centred horizontally:
// a perspective camera with the master's vertical field of view and the output's aspect
// ratio therefore sees exactly the part of the frame that the guide marks.

/** The OUTPUT box's aspects, as [width units, height units]. */
export const ASPECTS = Object.freeze({
  '1x1': [1, 1],
  '4x3': [4, 3],
  '3x4': [3, 4],
  '16x9': [16, 9],
  '9x16': [9, 16],
});

/** The OUTPUT box's lists, each with its default (the value a job falls back to). */
export const BASE_SIZES = Object.freeze([240, 320, 480]);
export const FRAME_COUNTS = Object.freeze([24, 36, 48]);
export const OUTPUT_DEFAULTS = Object.freeze({ aspect: '1x1', basesize: 480, framecount: 24 });

/**
 * The OUTPUT values a job can use: each one that is not in its list (a select left without a
 * choice reads "", a restored or scripted value may be anything) becomes its default.
 * @param {{aspect: unknown, basesize: unknown, framecount: unknown}} raw
 * @returns {{aspect: string, basesize: number, framecount: number}}
 */
export function sanitizeOutput({ aspect, basesize, framecount }) {
  const base = Number(basesize);
  const frames = Number(framecount);
  return {
    aspect: Object.hasOwn(ASPECTS, aspect) ? aspect : OUTPUT_DEFAULTS.aspect,
    basesize: typeof basesize !== 'boolean' && BASE_SIZES.includes(base) ? base : OUTPUT_DEFAULTS.basesize,
    framecount: typeof framecount !== 'boolean' && FRAME_COUNTS.includes(frames) ? frames : OUTPUT_DEFAULTS.framecount,
  };
}

export const MASTER_WIDTH = 480;
export const MASTER_HEIGHT = 270;

function ratioOf(aspect) {
  const r = ASPECTS[aspect];
  if (!r) throw new RangeError(`unknown aspect ${JSON.stringify(aspect)}; expected one of ${Object.keys(ASPECTS).join(', ')}`);
  return r;
}

/**
 * Pixel size of an output frame: the longer side takes the base size, the other follows the
 * aspect, rounded to a whole pixel (16:9 at 480 → 480 × 270, 9:16 at 480 → 270 × 480).
 * @param {string} aspect one of ASPECTS' keys
 * @param {number} base   240, 320 or 480
 * @returns {{width: number, height: number}}
 */
export function outputSize(aspect, base) {
  const [w, h] = ratioOf(aspect);
  if (!Number.isFinite(base) || base < 1) throw new RangeError(`base size must be a positive number, got ${base}`);
  return w >= h
    ? { width: base, height: Math.max(1, Math.round((base * h) / w)) }
    : { width: Math.max(1, Math.round((base * w) / h)), height: base };
}

/**
 * The part of the master frame an aspect keeps: full height, centred, in master pixels
 * (fractional; the guide rounds when it draws).
 * @returns {{x: number, y: number, width: number, height: number}}
 */
export function cropRect(aspect, masterWidth = MASTER_WIDTH, masterHeight = MASTER_HEIGHT) {
  const [w, h] = ratioOf(aspect);
  const width = Math.min(masterWidth, (masterHeight * w) / h);
  const height = (width * h) / w;
  return { x: (masterWidth - width) / 2, y: (masterHeight - height) / 2, width, height };
}

/** The text beside the VIEWPORT head, e.g. "CROP 1:1 · 480×480". */
export function cropLabel(aspect, base) {
  const [w, h] = ratioOf(aspect);
  const size = outputSize(aspect, base);
  return `CROP ${w}:${h} · ${size.width}×${size.height}`;
}
