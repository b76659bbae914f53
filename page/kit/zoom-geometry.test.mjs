import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readingOf, viewportRectOf, ownPointOf, VIEWPORT, OWN } from './zoom-geometry.js';

// One element as each engine gives it: a 200 × 100 canvas at (100, 50) inside a 1.28 zoom, that
// is at (128, 64) and 256 × 128 on the screen, clicked at viewport points.
const ZOOM = 1.28;
const READINGS = [
  [VIEWPORT, { left: 128, top: 64, width: 256, height: 128 }],
  [OWN, { left: 100, top: 50, width: 200, height: 100 }],
];

describe('the engine\'s reading of a box under a zoom', () => {
  const cases = [
    // [measured width, layout width, zoom, reading]
    [200, 100, 2, VIEWPORT],
    [100, 100, 2, OWN],
    [256, 200, 1.28, VIEWPORT],
    [200, 200, 1.28, OWN],
    [199.5, 100, 2, VIEWPORT], // rounded to device pixels
    [100.5, 100, 2, OWN],
    [50, 100, 0.5, VIEWPORT], // a zoom below one
  ];
  for (const [measured, layout, zoom, expected] of cases) {
    test(`${measured} for ${layout} under ${zoom} → ${expected}`, () => assert.equal(readingOf(measured, layout, zoom), expected));
  }
});

describe('a pointer in an element\'s own pixels', () => {
  const clicks = [
    // [viewport point, own point]
    [[128, 64], [0, 0]],
    [[178, 84], [39.0625, 15.625]],
    [[384, 192], [200, 100]],
    [[100, 40], [-21.875, -18.75]], // outside, above left
  ];
  for (const [reading, rect] of READINGS) {
    test(`the same click lands on the same own point, ${reading} reading`, () => {
      const box = viewportRectOf(rect, ZOOM, reading);
      assert.deepEqual(box, { left: 128, top: 64, width: 256, height: 128, x: 128, y: 64, right: 384, bottom: 192 });
      for (const [[cx, cy], [x, y]] of clicks) {
        const p = ownPointOf(cx, cy, box, ZOOM);
        assert.ok(Math.abs(p.x - x) < 1e-9 && Math.abs(p.y - y) < 1e-9, `(${cx}, ${cy}) → ${p.x}, ${p.y}`);
        assert.deepEqual([p.width, p.height], [200, 100]);
      }
    });
  }

  test('without a zoom both readings are the viewport box', () => {
    const rect = { left: 10, top: 20, width: 30, height: 40 };
    for (const [reading] of READINGS) {
      assert.deepEqual(viewportRectOf(rect, 1, reading), { ...rect, x: 10, y: 20, right: 40, bottom: 60 });
      assert.deepEqual(ownPointOf(25, 30, rect, 1), { x: 15, y: 10, width: 30, height: 40 });
    }
  });
});
