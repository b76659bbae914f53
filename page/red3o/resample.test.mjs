import test from 'node:test';
import assert from 'node:assert/strict';
import { flipRows, boxDownsample, nearestResize } from './resample.js';

const px = (...rgba) => Uint8ClampedArray.from(rgba);

test('flipRows turns a bottom-up read-back into top-down rows', () => {
  const src = px(1, 1, 1, 1, 2, 2, 2, 2, /* row 2 */ 3, 3, 3, 3, 4, 4, 4, 4);
  assert.deepEqual([...flipRows(src, 2, 2)], [3, 3, 3, 3, 4, 4, 4, 4, 1, 1, 1, 1, 2, 2, 2, 2]);
  // A buffer kept from frame to frame holds the latest frame's rows only (2 × 3, odd height).
  const kept = new Uint8ClampedArray(24).fill(9);
  const tall = px(...Array.from({ length: 24 }, (_, i) => Math.floor(i / 8)));
  assert.equal(flipRows(tall, 2, 3, kept), kept);
  assert.deepEqual([...kept], [...Array(8).fill(2), ...Array(8).fill(1), ...Array(8).fill(0)]);
});

test('boxDownsample keeps the object colour at edges over a transparent background', () => {
  // One 2×2 block: two red opaque pixels, two cleared (0,0,0,0) pixels.
  const src = px(255, 0, 0, 255, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 0);
  assert.deepEqual([...boxDownsample(src, 1, 1, 2)], [255, 0, 0, 128]);
  // A fully transparent block stays exactly alpha 0.
  assert.deepEqual([...boxDownsample(new Uint8ClampedArray(16), 1, 1, 2)], [0, 0, 0, 0]);
  // Opaque colours average plainly.
  const grey = px(0, 0, 0, 255, 200, 200, 200, 255, 0, 0, 0, 255, 200, 200, 200, 255);
  assert.deepEqual([...boxDownsample(grey, 1, 1, 2)], [100, 100, 100, 255]);
});

test('nearestResize doubles pixels into hard 2×2 blocks', () => {
  const src = px(10, 0, 0, 255, 20, 0, 0, 255);
  const out = nearestResize(src, 2, 1, 4, 2);
  const reds = [];
  for (let i = 0; i < out.length; i += 4) reds.push(out[i]);
  assert.deepEqual(reds, [10, 10, 20, 20, 10, 10, 20, 20]);
});
