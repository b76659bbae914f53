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

