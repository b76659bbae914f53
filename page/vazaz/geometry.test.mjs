import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { workingSize, containRect, pixelAt, hexText, rgbText, captureColour } from './geometry.js';

describe('working size', () => {
  const cases = [
    [[1920, 1080], [1920, 1080]],
    [[640, 480], [640, 480]],
    [[12000, 12000], [1920, 1920]],
    [[4000, 200], [1920, 96]],
    [[200, 4000], [96, 1920]],
    [[100000, 10], [1920, 1]], // never below one pixel
  ];
  for (const [[w, h], expected] of cases) {
    test(`${w} × ${h} → ${expected.join(' × ')}`, () => {
      const s = workingSize(w, h);
      assert.deepEqual([s.width, s.height], expected);
    });
  }
  test('a size without pixels is refused', () => {
    for (const [w, h] of [[0, 10], [10, 0], [NaN, 5]]) assert.throws(() => workingSize(w, h), RangeError);
  });
});

describe('letterbox sampling', () => {
  // A 16:9 box of 320 × 180 showing a 100 × 100 image: 180 × 180 in the middle, bars of 70 each side.
  const cases = [
    ['centre', 160, 90, { x: 50, y: 50 }],
    ['top-left pixel', 70, 0, { x: 0, y: 0 }],
    ['bottom-right edge', 249.99, 179.99, { x: 99, y: 99 }],
    ['left bar', 69.9, 90, null],
    ['right bar', 250, 90, null],
    ['outside the box', -5, 90, null],
  ];
  for (const [what, x, y, expected] of cases) {
    test(`square image, ${what}`, () => assert.deepEqual(pixelAt(320, 180, 100, 100, x, y), expected));
  }
  test('a wide image letterboxes top and bottom', () => {
    assert.deepEqual(containRect(320, 180, 4000, 200), { x: 0, y: 82, width: 320, height: 16 });
    assert.equal(pixelAt(320, 180, 4000, 200, 10, 50), null);
    assert.deepEqual(pixelAt(320, 180, 4000, 200, 319, 97), { x: 3987, y: 187 });
  });
});

test('colour texts: one letter case for hex, no spaces in rgb()', () => {
  assert.equal(hexText(0, 0, 0), '#000000');
  assert.equal(hexText(171, 205, 239), '#ABCDEF');
  assert.equal(rgbText(1, 22, 255), 'rgb(1,22,255)');
});

test('HEX: CAPTURED keeps newest first, no duplicates, drops the oldest past the cap', () => {
  let list = [];
  for (const hex of ['#000001', '#000002', '#000003']) list = captureColour(list, hex, 3);
  assert.deepEqual(list, ['#000003', '#000002', '#000001']);
  list = captureColour(list, '#000001', 3);
  assert.deepEqual(list, ['#000001', '#000003', '#000002'], 'captured again: moved to the front, not doubled');
  list = captureColour(list, '#000004', 3);
  assert.deepEqual(list, ['#000004', '#000001', '#000003'], 'the oldest dropped');
});
