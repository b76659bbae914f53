// The encoder worker: receives a job's plan once, then raw frames one at a
// time, and answers each with the frame's encoded GIF blocks. Stage, colour
// indexing and LZW all run here, off the page thread.

import { encodeFrame, globalLookup } from '../gif/encode-frame.js';

let plan = null;
let table = null;

self.onmessage = (event) => {
  const message = event.data;
  if (message.type === 'plan') {
    plan = message.plan;
    table = plan.globalColours ? globalLookup(plan) : null;
    warmUp(plan);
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

/**
 * Runs the frame path a few times on a small frame of the plan's own colours
 * while the page is still drawing the first real frame, so the first real
 * frames meet compiled code rather than the interpreter.
 */
function warmUp(p) {
  const size = 64;
  const colours = p.globalColours || [[0, 0, 0], [255, 255, 255]];
  const data = new Uint8ClampedArray(size * size * 4);
  for (let i = 0, j = 0; i < size * size; i++, j += 4) {
    const c = colours[((i * 7) ^ (i >> 6)) % colours.length];
    data[j] = c[0]; data[j + 1] = c[1]; data[j + 2] = c[2]; data[j + 3] = 255;
  }
  const small = { ...p, width: size, height: size, stage: null };
  try {
    for (let k = 0; k < 6; k++) encodeFrame(data, small, table);
  } catch {
    // warming is only an optimisation; the real frames report their own errors
  }
}
