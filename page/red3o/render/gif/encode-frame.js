// One GIF job's plan, and the work done for each of its frames: the shared
// stage (when the frame arrives raw), colour indexing, LZW. Runs on the encoder
// workers and under Node alike.

import { applyStage, stagePalette } from '../../../stage/stage.js';
import { ColourIndex } from './colour-index.js';
import { indexOwnColours, MAX_COLOURS } from './index-frame.js';
import { encodeFrameChunk, lzwCodeSize } from './frame-chunk.js';
import { lzwEncodeWithPalette } from './palette-lzw.js';
import { gifHeader, tableBits } from './gif-file.js';

/**
 * @typedef {object} GifPlan
 * @property {number} width
 * @property {number} height
 * @property {number} delayCs frame delay, hundredths of a second
 * @property {boolean} transparent low-alpha pixels become GIF transparency
 * @property {[number, number, number] | null} matte a solid background laid under each frame before
 *   the stage; pixels the frame leaves fully transparent come out as exactly this colour
 * @property {import('../../../stage/stage.js').StageOptions | null} stage
 *   stage options to apply to each frame first, or null for frames that are staged already
 * @property {Array<[number, number, number]> | null} globalColours
 *   the file's one colour table (transparent slot included), or null when each frame gets its own
 * @property {number} transparentIndex the global table's transparent slot, -1 for none
 */

/** Shortest delay that browsers honour; shorter ones are slowed down to 1/10 s. */
export const MIN_DELAY_CS = 2;

/**
 * Decides how a job's frames are coloured. With a known palette (the stage's
 * exact colours, or one given) and room for a transparent slot, the whole file
 * shares that one table; otherwise every frame carries its own.
 * @param {object} o
 * @param {number} o.width
 * @param {number} o.height
 * @param {number} o.delayCs
 * @param {boolean} [o.transparent=false]
 * @param {import('../../../stage/stage.js').StageOptions | null} [o.stage=null]
 * @param {Array<[number, number, number]> | null} [o.palette] the frames' colours when known;
 *   by default the stage's palette for `stage`
 * @returns {GifPlan}
 */
export function planGif({ width, height, delayCs, transparent = false, matte = null, stage = null, palette }) {
  if (!Number.isInteger(delayCs) || delayCs < MIN_DELAY_CS) throw new RangeError(`gif: delay must be a whole number of 1/100 s, at least ${MIN_DELAY_CS}, got ${delayCs}`);
  const known = palette !== undefined ? palette : stage ? stagePalette(stage) : null;
  let globalColours = null;
  let transparentIndex = -1;
  if (known && known.length > 0) {
    const colours = ColourIndex.from(known).colours;
    if (colours.length + (transparent ? 1 : 0) <= MAX_COLOURS) {
      if (transparent) { transparentIndex = colours.length; colours.push([0, 0, 0]); }
      globalColours = colours;
      while (globalColours.length < 2) globalColours.push([0, 0, 0]);
    }
  }
  gifHeader({ width, height, globalColours }); // checks the size early, before any frame is rendered
  const matteRgb = matte == null ? null : parseMatte(matte);
  if (matteRgb && known && !ColourIndex.from(known).colours.some((c) => c[0] === matteRgb[0] && c[1] === matteRgb[1] && c[2] === matteRgb[2])) {
    // The matte colour must be one the file can hold exactly; otherwise give each frame its own table.
    globalColours = null;
    transparentIndex = -1;
  }
  return { width, height, delayCs, transparent, matte: matteRgb, stage, globalColours, transparentIndex };
}

/** The file's header for a plan. */
export function planHeader(plan) {
  return gifHeader({ width: plan.width, height: plan.height, globalColours: plan.globalColours, loop: 0 });
}

/**
 * Stages, indexes and encodes one frame.
 * @param {Uint8Array|Uint8ClampedArray} rgba the frame's RGBA bytes, plan.width × plan.height
 * @param {GifPlan} plan
 * @param {ColourIndex} [table] the global table's lookup, built once per plan by the caller
 * @returns {{bytes: Uint8Array, method: string, colours: number, strays: number}}
 */
export function encodeFrame(rgba, plan, table = plan.globalColours ? globalLookup(plan) : null) {
  const { width, height } = plan;
  if (rgba.length !== width * height * 4) throw new RangeError(`gif: frame holds ${rgba.length} bytes, ${width} × ${height} RGBA needs ${width * height * 4}`);
  const source = plan.matte ? layOnMatte(rgba, plan.matte) : rgba;
  const data = plan.stage ? applyStage({ width, height, data: toClamped(source) }, plan.stage).data : source;
  if (plan.matte) fillUncovered(data, rgba, plan.matte);
  const chunk = { width, height, delayCs: plan.delayCs, globalSize: plan.globalColours ? plan.globalColours.length : 0 };
  if (table) {
    // The known table's path looks colours up inside the LZW loop: one pass, no index array.
    const { lzw, strays } = lzwEncodeWithPalette(data, table, plan.transparentIndex, lzwCodeSize(tableBits(chunk.globalSize)));
    const bytes = encodeFrameChunk({ lzw, colours: null, transparentIndex: plan.transparentIndex }, chunk);
    return { bytes, method: 'palette', colours: plan.globalColours.length, strays };
  }
  const frame = indexOwnColours(data, plan.transparent);
  const bytes = encodeFrameChunk(frame, chunk);
  return { bytes, method: frame.method, colours: frame.colours.length, strays: frame.strays };
}

/** The lookup for a plan's global table; the transparent slot is left out so no pixel maps onto it by colour. */
export function globalLookup(plan) {
  const colours = plan.transparentIndex >= 0 ? plan.globalColours.slice(0, plan.transparentIndex) : plan.globalColours;
  return ColourIndex.from(colours);
}

function parseMatte(matte) {
  if (Array.isArray(matte) && matte.length === 3) return matte.map((v) => Math.max(0, Math.min(255, Math.round(v))));
  const m = /^#([0-9a-f]{6})$/i.exec(String(matte));
  if (!m) throw new TypeError(`gif: matte must be "#rrggbb" or [r, g, b], got ${matte}`);
  const n = parseInt(m[1], 16);
  return [n >> 16, (n >> 8) & 255, n & 255];
}

/** The frame composited over an opaque matte (straight alpha), as a new opaque image. */
function layOnMatte(rgba, [mr, mg, mb]) {
  const out = new Uint8ClampedArray(rgba.length);
  for (let i = 0; i < rgba.length; i += 4) {
    const a = rgba[i + 3];
    const k = 255 - a;
    out[i] = (rgba[i] * a + mr * k + 127) / 255;
    out[i + 1] = (rgba[i + 1] * a + mg * k + 127) / 255;
    out[i + 2] = (rgba[i + 2] * a + mb * k + 127) / 255;
    out[i + 3] = 255;
  }
  return out;
}

/** Where the frame had nothing at all, the output is the matte colour exactly. */
function fillUncovered(out, rgba, [mr, mg, mb]) {
  for (let i = 0; i < rgba.length; i += 4) {
    if (rgba[i + 3] === 0) { out[i] = mr; out[i + 1] = mg; out[i + 2] = mb; out[i + 3] = 255; }
  }
}

function toClamped(rgba) {
  return rgba instanceof Uint8ClampedArray ? rgba : new Uint8ClampedArray(rgba.buffer, rgba.byteOffset, rgba.length);
}
