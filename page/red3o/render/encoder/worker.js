// The encoder worker: receives a job's plan once, then raw frames one at a
// time, and answers each with the frame's encoded GIF blocks. Stage, colour
// indexing and LZW all run here, off the page thread.

import { encodeFrame, globalLookup, planGif } from '../gif/encode-frame.js';

let plan = null;
let table = null;

/**
 * Runs a small staged-looking frame through both colour paths so that the
 * first real frame meets compiled code, not the interpreter. Sent only to
 * workers started ahead of any job, while the page is idle.
 */
function warmUp() {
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
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'warm') {
    warmUp();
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

