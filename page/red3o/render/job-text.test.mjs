import { test } from 'node:test';
import assert from 'node:assert/strict';
import { frameDelayCs, frameAngle, gifFileName, formatBytes, READOUT } from './job-text.js';

test('frame delay: the frames share one turn of the live view, never under 2/100 s', () => {
  for (const [frames, turn, cs] of [[24, 6, 25], [48, 6, 13], [36, 2, 6], [24, 30, 125], [48, 0.5, 2], [24, NaN, 25]]) {
    assert.equal(frameDelayCs(frames, turn), cs, `${frames} frames over ${turn} s`);
  }
});

test('frames cover exactly one turn, so the loop has no seam or repeated frame', () => {
  assert.equal(frameAngle(0, 24), 0);
  assert.ok(Math.abs(frameAngle(24, 24) - 2 * Math.PI) < 1e-12, 'frame N would be frame 0 again');
  assert.ok(frameAngle(23, 24) < 2 * Math.PI);
});

test('file name and readout lines say what the GIF is', () => {
  assert.equal(gifFileName({ width: 270, height: 480, frames: 36 }), 'quillmor-red3o-270x480-36f.gif');
  assert.deepEqual([812, 173363, 2528000].map(formatBytes), ['812 B', '169.3 KB', '2.41 MB']);
  assert.equal(READOUT.done(173363, { width: 480, height: 480, frames: 24 }), 'DONE · 480×480 · 24 FR · 169.3 KB');
  assert.equal(READOUT.rendering(3, 24, { width: 480, height: 270 }), 'RENDERING 3/24 · 480×270');
  assert.equal(READOUT.error('renderer lost'), 'ERROR: RENDERER LOST');
});
