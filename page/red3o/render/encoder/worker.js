// The encoder worker: receives a job's plan once, then raw frames one at a
// time, and answers each with the frame's encoded GIF blocks. Stage, colour
// indexing and LZW all run here, off the page thread.

import { encodeFrame, globalLookup, planGif } from '../gif/encode-frame.js';

let plan = null;
let table = null;

/**
 * Runs small frames through both colour paths, and through the job that the
 * page expects (its stage, matte and table) when it names one, so that the
 * first real frame meets compiled code, not the interpreter. Sent only to
 * workers started ahead of any job, while the page is idle.
 * @param {object | null} job planGif's options for the expected job, its size aside
 */
function warmUp(job) {
  const size = 128;
  const rgba = new Uint8ClampedArray(size * size * 4);
  for (let p = 0; p < size * size; p++) {
    const on = ((p ^ (p >> 7)) & 1) === 1;
    rgba.set(on ? [46, 63, 207, 255] : [245, 166, 35, 255], p * 4);
  }
  const palette = [[46, 63, 207], [245, 166, 35]];
  const warmPlan = planGif({ width: size, height: size, delayCs: 10, palette });
  const lookup = globalLookup(warmPlan);
  for (let i = 0; i < 8; i++) encodeFrame(rgba, warmPlan, lookup);
  encodeFrame(rgba, planGif({ width: size, height: size, delayCs: 10, palette: null }), null);
  if (!job) return;
  // A shaded disc with a soft edge on nothing, as an output frame looks: opaque, partly
  // covered and empty pixels all meet the matte and the stage.
  // As many pixels as a few output frames: the stage's loops reach the optimising tiers.
  const side = 240;
  const jobPlan = planGif({ ...job, width: side, height: side });
  const jobLookup = jobPlan.globalColours ? globalLookup(jobPlan) : null;
  const shape = new Uint8ClampedArray(side * side * 4);
  for (let y = 0, p = 0; y < side; y++) {
    for (let x = 0; x < side; x++, p += 4) {
      const d = Math.hypot(x - side / 2, y - side / 2) / (side * 0.4);
      shape[p] = (x * 2) & 255;
      shape[p + 1] = (y * 2) & 255;
      shape[p + 2] = ((x + y) * 3) & 255;
      shape[p + 3] = d < 0.95 ? 255 : d < 1 ? 255 * (1 - d) * 20 : 0;
    }
  }
  for (let i = 0; i < 12; i++) encodeFrame(shape, jobPlan, jobLookup);
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'warm') {
    // A warm-up that fails costs the first frames their speed, never the worker.
    try { warmUp(message.job ?? null); } catch { /* the job's own frames will say what is wrong */ }
    return;
  }
  if (message.type === 'plan') {
    plan = message.plan;
    table = plan.globalColours ? globalLookup(plan) : null;
    return;
  }
  if (message.type !== 'frame') return;
  try {
    if (!plan) throw new Error('frame arrived before the plan');
    const started = performance.now();
    const result = encodeFrame(new Uint8ClampedArray(message.rgba), plan, table);
    const bytes = result.bytes;
    self.postMessage({ type: 'chunk', index: message.index, bytes: bytes.buffer, length: bytes.length,
      method: result.method, colours: result.colours, strays: result.strays, ms: performance.now() - started }, [bytes.buffer]);
  } catch (err) {
    self.postMessage({ type: 'error', index: message.index, message: String(err && err.message || err) });
  }
};

