import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { blockMeans, blockMeanSource, toneTable, preprocess, expandBlocks } from './preprocess.js';

function image(width, height, pixel) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set([...pixel(x, y), 255], (y * width + x) * 4);
  return { width, height, data };
}
const px = (img, x, y) => Array.from(img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));

describe('PIXELATE', () => {
  test('each block becomes its mean colour; edge blocks average only the pixels they cover', () => {
    // 5 × 3 at block 2: a 3 × 2 grid whose right column and bottom row are partial blocks.
    const img = image(5, 3, (x, y) => [x * 10, y * 100, x === 4 ? 255 : 0]);
    const g = blockMeans(img, 2);
    assert.deepEqual([g.width, g.height], [3, 2]);
    assert.deepEqual(px(g, 0, 0), [5, 50, 0, 255]);   // x 0–1, y 0–1
    assert.deepEqual(px(g, 2, 0), [40, 50, 255, 255]); // x 4 only
    assert.deepEqual(px(g, 1, 1), [25, 200, 0, 255]);  // y 2 only
    assert.deepEqual(px(g, 2, 1), [40, 200, 255, 255]); // the single corner pixel
  });

  test('the summed-area source gives exactly blockMeans for every block size, with or without transparency', () => {
    // Odd sizes, so most block sizes leave partial blocks at the right and bottom; values chosen
    // so that many means sit on a rounding edge.
    let seed = 7;
    const rand = () => { seed = (seed * 1103515245 + 12345) & 0x7fffffff; return seed & 255; };
    const opaque = image(37, 23, () => [rand(), rand(), rand()]);
    const seeThrough = { ...opaque, data: opaque.data.map((v, i) => (i % 4 === 3 ? rand() : v)) };
    for (const img of [opaque, seeThrough]) {
      const means = blockMeanSource(img);
      for (const block of [1, 2, 3, 5, 6, 8, 24, 40]) {
        const want = blockMeans(img, block);
        const got = means(block);
        assert.deepEqual([got.width, got.height], [want.width, want.height], `block ${block}`);
        assert.deepEqual(got.data, want.data, `block ${block}`);
      }
      const a = means(6);
      a.data[0] ^= 1;
      assert.deepEqual(means(6).data, blockMeans(img, 6).data, 'each call hands out a grid of its own');
    }
  });

  test('BLOCK 1 and PIXELATE off leave the pixels as they were', () => {
    const img = image(4, 3, (x, y) => [x * 60, y * 90, 7]);
    for (const o of [{ pixelate: true, block: 1 }, { pixelate: false, block: 12 }]) {
      const out = preprocess(img, { ...o, bright: 100, contrast: 100 });
      assert.deepEqual([out.width, out.height, out.block], [4, 3, 1]);
      assert.deepEqual(out.data, img.data);
      assert.notEqual(out.data, img.data, 'a copy, never the caller\'s buffer');
    }
  });

  test('BLOCK outside 1–24 is refused', () => {
    const img = image(2, 2, () => [0, 0, 0]);
    for (const block of [0, 25, 2.5]) assert.throws(() => preprocess(img, { pixelate: true, block, bright: 100, contrast: 100 }), RangeError);
  });
});

describe('BRIGHT and CONTRAST', () => {
  const cases = [
    // bright, contrast, input → output
    [100, 100, [0, 64, 128, 200, 255], [0, 64, 128, 200, 255]],
    [100, 200, [0, 64, 128, 192, 255], [0, 0, 128, 255, 255]],
    [100, 50, [0, 128, 255], [64, 128, 192]],
    [150, 100, [0, 100, 200], [0, 150, 255]],
    [40, 220, [128, 255], [51, 163]], // clamped only at the end: 407 · 0.4
  ];
  for (const [bright, contrast, input, expected] of cases) {
    test(`bright ${bright}% contrast ${contrast}%`, () => {
      const t = toneTable(bright, contrast);
      assert.deepEqual(input.map((v) => t[v]), expected);
    });
  }

  test('tone is applied to the block means and leaves alpha alone', () => {
    const img = image(2, 2, (x) => [x ? 200 : 100, 0, 0]);
    const out = preprocess(img, { pixelate: true, block: 2, bright: 50, contrast: 100 });
    assert.deepEqual(px(out, 0, 0), [75, 0, 0, 255]);
  });
});

test('expandBlocks blows a grid back up with hard edges and crops to the working size', () => {
  const grid = image(3, 2, (x, y) => [x, y, 9]);
  const out = expandBlocks(grid, 4, 10, 5);
  assert.deepEqual([out.width, out.height], [10, 5]);
  for (const [x, y] of [[0, 0], [3, 3], [4, 0], [9, 4], [8, 4], [7, 3]]) {
    assert.deepEqual(px(out, x, y), [Math.floor(x / 4), Math.floor(y / 4), 9, 255], `pixel ${x},${y}`);
  }
  assert.throws(() => expandBlocks(grid, 4, 13, 5), RangeError);
});
