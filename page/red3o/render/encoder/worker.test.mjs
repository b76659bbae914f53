// The encoder worker driven by messages as the page sends them, under Node: `self` stands in
// for the worker's global scope. A worker warmed ahead of a job must encode that job's frames
// exactly as a fresh one does, whatever the warm-up was asked to run.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { STAGE_DEFAULTS } from '../../../stage/stage.js';
import { planGif, encodeFrame } from '../gif/encode-frame.js';

const posted = [];
globalThis.self = { postMessage: (message) => posted.push(message) };
await import('./worker.js');
const send = (data) => globalThis.self.onmessage({ data });

/** A disc with a soft edge on nothing: opaque, partly covered and empty pixels. */
function frame(size) {
  const rgba = new Uint8ClampedArray(size * size * 4);
  for (let y = 0, p = 0; y < size; y++) {
    for (let x = 0; x < size; x++, p += 4) {
      const d = Math.hypot(x - size / 2, y - size / 2) / (size * 0.4);
      rgba.set([40 + 9 * x, 200 - 7 * y, 90 + 5 * (x ^ y), d < 0.9 ? 255 : d < 1 ? 128 : 0], p);
    }
  }
  return rgba;
}

const size = 24;
const job = { width: size, height: size, delayCs: 4, transparent: false, matte: '#f5a623', stage: { ...STAGE_DEFAULTS, dither: 'floyd', palette: 'rgb', levels: 3 } };

test('a warmed worker encodes the job it was warmed for, and another, as a fresh plan does', () => {
  const warmUps = [
    ['no job', null],
    ['the job itself', job],
    ['a job that cannot be planned', { ...job, delayCs: 0 }],
  ];
  const jobs = [job, { ...job, transparent: true, matte: null }];
  for (const [label, warmJob] of warmUps) {
    send({ type: 'warm', job: warmJob });
    for (const [index, options] of jobs.entries()) {
      posted.length = 0;
      const plan = planGif(options);
      send({ type: 'plan', plan });
      const rgba = frame(size);
      send({ type: 'frame', index, rgba: rgba.slice().buffer });
      assert.equal(posted.length, 1, `${label}: one answer per frame, none for the warm-up`);
      const [answer] = posted;
      assert.equal(answer.type, 'chunk', `${label}: ${answer.message}`);
      const expected = encodeFrame(rgba, plan).bytes;
      assert.deepEqual(new Uint8Array(answer.bytes, 0, answer.length), expected, `${label}, job ${index + 1}`);
    }
  }
});
