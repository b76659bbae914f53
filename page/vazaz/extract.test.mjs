import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { extractPalette } from './extract.js';
import { rgbToLab, labToRgb, deltaE2000 } from './colour-space.js';

function image(width, height, pixel) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) data.set([...pixel(x, y), 255], (y * width + x) * 4);
  return { width, height, data };
}

describe('EXTRACT', () => {
  test('an image with fewer colours than SWATCHES yields exactly those, most used first', () => {
    // 60 % red, 30 % green, 10 % blue
    const img = image(10, 10, (x) => (x < 6 ? [255, 0, 0] : x < 9 ? [0, 128, 0] : [0, 0, 255]));
    const p = extractPalette(img, 8);
    assert.deepEqual(p.map((c) => c.hex), ['#FF0000', '#008000', '#0000FF']);
    assert.deepEqual(p.map((c) => c.share), [0.6, 0.3, 0.1]);
  });

  for (const [name, rgb, hex] of [['all-white', [255, 255, 255], '#FFFFFF'], ['all-black', [0, 0, 0], '#000000']]) {
    test(`an ${name} image yields its one colour, no error`, () => {
      assert.deepEqual(extractPalette(image(64, 48, () => rgb), 16).map((c) => [c.hex, c.share]), [[hex, 1]]);
    });
  }

  test('a photograph-like image yields SWATCHES distinct colours, ordered by share, near its pixels', () => {
    let seed = 7;
    const noise = () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 24) / 8;
    // Four broad regions (sky, grass, a red roof, shadow) with grain.
    const img = image(320, 200, (x, y) => {
      const base = y < 80 ? [110, 160, 230] : y > 150 ? [30, 30, 35] : x < 160 ? [60, 140, 50] : [190, 40, 30];
      return base.map((v) => Math.min(255, v + noise()));
    });
    for (const count of [3, 8, 16]) {
      const p = extractPalette(img, count);
      assert.equal(p.length, count);
      assert.equal(new Set(p.map((c) => c.hex)).size, count, 'no duplicates');
      for (let i = 1; i < p.length; i++) assert.ok(p[i - 1].share >= p[i].share, 'ordered by share');
      assert.ok(Math.abs(p.reduce((s, c) => s + c.share, 0) - 1) < 1e-9);
    }
    // With 4 colours each region comes out as one colour near its mean, with its share of the image.
    const four = extractPalette(img, 4);
    const regions = [[[110, 160, 230], 0.4], [[30, 30, 35], 0.245], [[60, 140, 50], 0.1775], [[190, 40, 30], 0.1775]];
    regions.forEach(([base, share], i) => {
      const mean = rgbToLab(...base.map((v) => v + 16)); // the grain adds 0–31, 16 on average
      const found = four.find((c) => deltaE2000(rgbToLab(...c.rgb), mean) < 3);
      assert.ok(found, `region ${i} (${base}) found in ${four.map((c) => c.hex)}`);
      assert.ok(Math.abs(found.share - share) < 0.01, `region ${i} share ${found.share}`);
    });
  });

  test('the result is the same on every run (no randomness)', () => {
    const img = image(97, 61, (x, y) => [(x * 7) % 256, (y * 11) % 256, (x * y) % 256]);
    assert.deepEqual(extractPalette(img, 12), extractPalette(img, 12));
  });
});

describe('colour space', () => {
  test('sRGB → Lab → sRGB returns every grey and the primaries', () => {
    const colours = [[0, 0, 0], [255, 255, 255], [255, 0, 0], [0, 255, 0], [0, 0, 255], [46, 63, 207], [245, 166, 35]];
    for (let v = 0; v < 256; v += 17) colours.push([v, v, v]);
    for (const c of colours) assert.deepEqual(labToRgb(...rgbToLab(...c)), c);
  });

  test('CIEDE2000 matches published reference pairs', () => {
    // From Sharma, Wu and Dalal's test data for CIEDE2000.
    const pairs = [
      [[50, 2.6772, -79.7751], [50, 0, -82.7485], 2.0425],
      [[50, -1.3802, -84.2814], [50, 0, -82.7485], 1.0000],
      [[50, 2.5, 0], [58, 24, 15], 19.4535],
      [[60.2574, -34.0099, 36.2677], [60.4626, -34.1751, 39.4387], 1.2644],
      [[22.7233, 20.0904, -46.694], [23.0331, 14.973, -42.5619], 2.0373],
    ];
    for (const [p, q, expected] of pairs) assert.ok(Math.abs(deltaE2000(p, q) - expected) < 1e-4, `${p} ${q}`);
  });
});
