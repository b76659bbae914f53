import test from 'node:test';
import assert from 'node:assert/strict';
import { gridDims, reliefField } from './relief-grid.js';

test('return grid follows the image aspect, at least 2 × 2', () => {
  assert.deepEqual(gridDims(640, 480, 72), { cols: 72, rows: 54 });
  assert.deepEqual(gridDims(480, 640, 72), { cols: 54, rows: 72 });
  assert.deepEqual(gridDims(1000, 10, 16), { cols: 16, rows: 2 });
});

test('relief: brightness sets height, NOISE FLOOR drops dim returns, transparent pixels return nothing', () => {
  const rgba = Uint8Array.from([
    255, 255, 255, 255, // white: full height
    128, 128, 128, 255, // mid grey
    20, 20, 20, 255,    // dim: under a 10% floor
    255, 255, 255, 0,   // transparent white
  ]);
  const f = reliefField(rgba, { cols: 2, rows: 2, relief: 100, floor: 10 });
  assert.equal(f.peak, 0.6);
  assert.ok(Math.abs(f.heights[0] - 0.6) < 1e-6);
  assert.ok(Math.abs(f.heights[1] - 0.6 * (128 / 255)) < 1e-3);
  assert.deepEqual([...f.kept], [1, 1, 0, 0]);
  assert.equal(f.heights[2], 0);
  assert.equal(f.heights[3], 0);
  // No floor: even black returns are kept (flat), RELIEF 0 flattens everything.
  const flat = reliefField(rgba, { cols: 2, rows: 2, relief: 0, floor: 0 });
  assert.deepEqual([...flat.kept], [1, 1, 1, 0]);
  assert.ok(flat.heights.every((h) => h === 0));
  assert.throws(() => reliefField(rgba, { cols: 3, rows: 2, relief: 1, floor: 0 }), /expected 24 bytes/);
});
