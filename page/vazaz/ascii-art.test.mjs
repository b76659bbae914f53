import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { asciiArt, cellColours, rampChars, gridRows, lightness, RAMPS, DEFAULT_CUSTOM_RAMP } from './ascii-art.js';
import { createCellKernel } from './cell-kernel.js';

// Built with the page (make page), as the worker imports it.
const cellKernel = createCellKernel(readFileSync(new URL('../../build/gen/cell-colours.wasm', import.meta.url)));

function image(width, height, pixel) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set([...pixel(x, y), 255], (y * width + x) * 4);
  return { width, height, data };
}
const grey = (v) => () => [v, v, v];

describe('ramps', () => {
  test('built-in ramps run from the emptiest character to the densest', () => {
    assert.deepEqual(rampChars('classic'), Array.from(RAMPS.classic));
    assert.equal(rampChars('classic')[0], ' ');
    assert.equal(rampChars('blocks').at(-1), '█');
    assert.throws(() => rampChars('nosuch'), RangeError);
  });

  const custom = [
    ['written order kept', 'ab#', ['a', 'b', '#']],
    ['empty field falls back to the default', '', Array.from(DEFAULT_CUSTOM_RAMP)],
    ['control characters only falls back too', '\t\n', Array.from(DEFAULT_CUSTOM_RAMP)],
    ['a character outside the BMP counts as one', ' 🙂', [' ', '🙂']],
    // Joined emoji, flags, skin tones and accents written as two code points are one each.
    ['a joined emoji counts as one', '.👩\u200d🔬#', ['.', '👩\u200d🔬', '#']],
    ['flags, skin tones and combining accents count as one', '🇫🇷👍🏽e\u0301', ['🇫🇷', '👍🏽', 'e\u0301']],
    ['lone surrogates are dropped', 'a\ud800b\udc00', ['a', 'b']],
    ['lone surrogates only fall back', '\udfff\ud83d', Array.from(DEFAULT_CUSTOM_RAMP)],
  ];
  for (const [what, field, expected] of custom) {
    test(`custom ramp: ${what}`, () => assert.deepEqual(rampChars('custom', field), expected));
  }
});

describe('grid', () => {
  const cases = [
    // cols, width, height → rows: the cell is 0.6 as wide as high, so a square image at
    // 100 columns needs 60 rows to stay square.
    [100, 1000, 1000, 60],
    [100, 1920, 1080, 34],
    [30, 4000, 200, 1],
    [220, 200, 4000, 2640],
  ];
  for (const [cols, w, h, rows] of cases) {
    test(`${cols} columns on ${w} × ${h} → ${rows} rows`, () => assert.equal(gridRows(cols, w, h), rows));
  }
});

describe('art', () => {
  test('black gives the first character, white the last, INVERT swaps them', () => {
    const ramp = rampChars('classic');
    const img = image(20, 12, (x) => (x < 10 ? [0, 0, 0] : [255, 255, 255]));
    const plain = asciiArt(img, { cols: 2, ramp });
    assert.deepEqual(plain.text.split('\n')[0], ' @');
    const inverted = asciiArt(img, { cols: 2, ramp, invert: true });
    assert.deepEqual(inverted.text.split('\n')[0], '@ ');
  });

  test('every line is exactly COLUMNS characters, lines joined without a trailing newline', () => {
    const img = image(300, 200, (x, y) => [x % 256, y, 128]);
    const art = asciiArt(img, { cols: 120, ramp: rampChars('blocks') });
    const lines = art.text.split('\n');
    assert.equal(lines.length, art.rows);
    assert.ok(lines.every((l) => Array.from(l).length === 120));
    assert.ok(!art.text.endsWith('\n'));
    assert.equal(art.colours.length, 120 * art.rows * 4);
  });

  test('brightness is perceived lightness: mid-grey 119 sits in the middle of a ten-step ramp', () => {
    // sRGB 119 is L* ≈ 50; a plain average of the bytes would put 128 there instead.
    assert.ok(Math.abs(lightness(119, 119, 119) - 0.5) < 0.01);
    const ramp = Array.from('0123456789');
    assert.equal(asciiArt(image(4, 4, grey(119)), { cols: 4, ramp }).text[0], '5');
    assert.equal(asciiArt(image(4, 4, grey(255)), { cols: 4, ramp }).text[0], '9');
    // Green is far brighter to the eye than blue of the same byte value.
    assert.ok(lightness(0, 200, 0) > lightness(0, 0, 200) + 0.4);
  });

  test('cells carry their mean colour for "Source colors"', () => {
    const img = image(4, 2, (x) => (x < 2 ? [255, 0, 0] : [0, 0, 255]));
    const art = asciiArt(img, { cols: 2, ramp: [' ', '#'], cellAspect: 0.6 });
    assert.deepEqual(Array.from(art.colours.subarray(0, 8)), [255, 0, 0, 255, 0, 0, 255, 255]);
  });

  test('more columns than pixels: one column per pixel, never empty output', () => {
    const art = asciiArt(image(3, 1, grey(255)), { cols: 100, ramp: ['.', '#'] });
    assert.equal(art.text, '###');
  });
});

describe('cell colours', () => {
  // Each pixel (x, y) belongs to cell (floor(x · cols / width), floor(y · rows / height)); a
  // cell's colour is the rounded mean of its pixels (halves up). Sizes where cells cover uneven
  // numbers of pixels, grids as large as the image, where each row of cells is one image row,
  // pixels whose means are halves, and an image too large for the WebAssembly copy (its
  // fallback). The script's loop and the WebAssembly one give the same bytes.
  const cases = [[7, 5, 3, 2], [5, 7, 5, 7], [100, 3, 30, 3], [3, 100, 2, 40], [1, 1, 1, 1], [640, 480, 220, 74], [2, 2, 1, 1], [481, 271, 440, 248], [2100, 2100, 440, 440]];
  const pixel = (x, y) => (x + y < 4 ? [x & 1, (x + y) & 1, 255 * (y & 1)] : [(x * 37 + y * 11) % 256, (x * 5 + y * 91) % 256, (x * y) % 256]);
  for (const [w, h, cols, rows] of cases) {
    test(`${w} × ${h} into ${cols} × ${rows} cells`, () => {
      const img = image(w, h, pixel);
      const sums = Array.from({ length: cols * rows }, () => [0, 0, 0, 0]);
      for (let y = 0; y < h; y++) {
        for (let x = 0; x < w; x++) {
          const cell = sums[Math.floor((y * rows) / h) * cols + Math.floor((x * cols) / w)];
          for (let c = 0; c < 3; c++) cell[c] += img.data[(y * w + x) * 4 + c];
          cell[3]++;
        }
      }
      const expected = sums.flatMap(([r, g, b, n]) => [Math.round(r / n), Math.round(g / n), Math.round(b / n), 255]);
      assert.deepEqual(Array.from(cellColours(img, cols, rows)), expected, 'script');
      assert.deepEqual(Array.from(cellKernel(img, cols, rows)), expected, 'WebAssembly');
    });
  }
});
