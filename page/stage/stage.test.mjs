import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { applyStage, stagePalette, STAGE_DEFAULTS, DITHER_METHODS, PALETTES } from './stage.js';
import { METHODS } from './methods.js';
import { bayerMatrix } from './bayer.js';
import { luma } from './palette.js';

/** An RGBA image whose pixel (x, y) is pixel(x, y) → [r, g, b] or [r, g, b, a]. */
function makeImage(width, height, pixel) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b, a = 255] = pixel(x, y);
      data.set([r, g, b, a], (y * width + x) * 4);
    }
  }
  return { width, height, data };
}

const grey = (v) => () => [v, v, v];
const at = (img, x, y) => Array.from(img.data.subarray((y * img.width + x) * 4, (y * img.width + x) * 4 + 4));
const rows = (m, n) => Array.from({ length: n }, (_, y) => Array.from(m.subarray(y * n, y * n + n)));

/** A deterministic, photograph-like test card: smooth colour ramps plus grain. */
function testCard(width, height) {
  let seed = 12345;
  const noise = () => ((seed = (seed * 1103515245 + 12345) >>> 0) >>> 24) - 128;
  return makeImage(width, height, (x, y) => [
    (x * 255) / (width - 1) + noise() / 8,
    (y * 255) / (height - 1) + noise() / 8,
    128 + 100 * Math.sin(x / 7 + y / 5) + noise() / 8,
  ]);
}

const distinctColours = (img) => {
  const set = new Set();
  for (let i = 0; i < img.data.length; i += 4) set.add(`${img.data[i]},${img.data[i + 1]},${img.data[i + 2]}`);
  return set;
};

describe('Bayer matrices', () => {
  const cases = [
    { n: 2, rows: [[0, 2], [3, 1]] },
    { n: 4, rows: [[0, 8, 2, 10], [12, 4, 14, 6], [3, 11, 1, 9], [15, 7, 13, 5]] },
  ];
  for (const { n, rows: expected } of cases) {
    test(`${n}×${n} has the standard rows`, () => assert.deepEqual(rows(bayerMatrix(n), n), expected));
  }

  test('8×8 is built from 4×4 by the block rule and holds 0 … 63 once each', () => {
    const m4 = bayerMatrix(4);
    const m8 = bayerMatrix(8);
    for (let y = 0; y < 4; y++) {
      for (let x = 0; x < 4; x++) {
        const m = 4 * m4[y * 4 + x];
        assert.deepEqual(
          [m8[y * 8 + x], m8[y * 8 + x + 4], m8[(y + 4) * 8 + x], m8[(y + 4) * 8 + x + 4]],
          [m, m + 2, m + 3, m + 1]);
      }
    }
    assert.deepEqual([...m8].sort((a, b) => a - b), Array.from({ length: 64 }, (_, i) => i));
  });
});

describe('ordered dither', () => {
  test('flat mid-grey under Bayer 2×2 at two levels is a checkerboard', () => {
    for (const v of [127, 128]) {
      const out = applyStage(makeImage(8, 6, grey(v)), { dither: 'bayer2', levels: 2, palette: 'gray' });
      for (let y = 0; y < 6; y++) {
        for (let x = 0; x < 8; x++) {
          assert.equal(at(out, x, y)[0], (x + y) % 2 === 0 ? 255 : 0, `grey ${v} at ${x},${y}`);
        }
      }
    }
  });

  // A horizontal ramp through every grey, each value filling one n × n tile,
  // so every tile shows the dot density its value gets.
  for (const [dither, n, densities] of [['bayer2', 2, 5], ['bayer4', 4, 17], ['bayer8', 8, 65]]) {
    test(`a grey ramp under ${dither} shows all ${densities} densities`, () => {
      const img = makeImage(256 * n, n, (x) => [x / n | 0, x / n | 0, x / n | 0]);
      const out = applyStage(img, { dither, levels: 2, palette: 'gray' });
      const seen = new Set();
      let previous = 0;
      for (let tile = 0; tile < 256; tile++) {
        let lit = 0;
        for (let y = 0; y < n; y++) for (let x = 0; x < n; x++) lit += at(out, tile * n + x, y)[0] === 255;
        assert.ok(lit >= previous, `density never falls along the ramp (tile ${tile})`);
        previous = lit;
        seen.add(lit);
      }
      assert.equal(seen.size, densities);
    });
  }

  test('"none" rounds every pixel to the nearest level, with no pattern', () => {
    const img = makeImage(256, 3, (x) => [x, x, x]);
    const out = applyStage(img, { dither: 'none', levels: 4, palette: 'gray' });
    for (let x = 0; x < 256; x++) {
      const expected = Math.round(Math.round((x * 3) / 255) * 85);
      for (let y = 0; y < 3; y++) assert.equal(at(out, x, y)[0], expected, `grey ${x}`);
    }
  });

  test('between two levels the dither stays between them', () => {
    // 100 lies between levels 85 and 170 of four: no pixel may leave that pair
    const out = applyStage(makeImage(16, 16, grey(100)), { dither: 'bayer4', levels: 4, palette: 'gray' });
    assert.deepEqual([...distinctColours(out)].sort(), ['170,170,170', '85,85,85']);
  });
});

describe('Floyd–Steinberg', () => {
  test('a 3 × 2 grey image, worked by hand', () => {
    // All pixels 100, two levels (0, 255), errors in order of visit:
    // (0,0) 100 → 0, err 100: right +43.75, below +31.25, below-right +6.25
    // (1,0) 143.75 → 255, err −111.25: right −48.67, below-left −20.86, below −34.77, below-right −6.95
    // (2,0) 51.33 → 0, err 51.33: right falls off the row (it must not wrap to (0,1)),
    //       below-left +9.62, below +16.04
    // (0,1) 110.39 → 0, err 110.39: right +48.30
    // (1,1) 129.40 → 255, err −125.60: right −54.95
    // (2,1) 54.14 → 0
    const out = applyStage(makeImage(3, 2, grey(100)), { dither: 'floyd', levels: 2, palette: 'gray' });
    assert.deepEqual([0, 1, 2].map((x) => at(out, x, 0)[0]), [0, 255, 0]);
    assert.deepEqual([0, 1, 2].map((x) => at(out, x, 1)[0]), [0, 255, 0]);
  });

  test('a 2 × 2 image at three levels, worked by hand', () => {
    // levels 0, 127.5 (written 128), 255
    // (0,0) 200 → 255, err −55: right −24.06, below −17.19, below-right −3.44
    // (1,0) 60 − 24.06 = 35.94 → 0, err 35.94: below-left +6.74, below +11.23
    // (0,1) 100 − 17.19 + 6.74 = 89.55 → 127.5, err −37.95: right −16.60
    // (1,1) 180 − 3.44 + 11.23 − 16.60 = 171.19 → 127.5
    const values = [[200, 60], [100, 180]];
    const out = applyStage(makeImage(2, 2, (x, y) => grey(values[y][x])()), { dither: 'floyd', levels: 3, palette: 'gray' });
    assert.deepEqual([at(out, 0, 0)[0], at(out, 1, 0)[0], at(out, 0, 1)[0], at(out, 1, 1)[0]], [255, 0, 128, 128]);
  });

  test('keeps the average tone of a flat area', () => {
    for (const [v, levels] of [[64, 2], [128, 2], [200, 2], [100, 3], [30, 16]]) {
      const out = applyStage(makeImage(64, 64, grey(v)), { dither: 'floyd', levels, palette: 'gray' });
      let sum = 0;
      for (let i = 0; i < out.data.length; i += 4) sum += out.data[i];
      assert.ok(Math.abs(sum / 4096 - v) < 2, `grey ${v} at ${levels} levels averages ${sum / 4096}`);
    }
  });

  test('Full RGB diffuses each channel on its own', () => {
    const out = applyStage(makeImage(64, 64, () => [64, 128, 200]), { dither: 'floyd', levels: 2, palette: 'rgb' });
    const mean = [0, 0, 0];
    for (let i = 0; i < out.data.length; i += 4) for (let c = 0; c < 3; c++) mean[c] += out.data[i + c] / 4096;
    [64, 128, 200].forEach((v, c) => assert.ok(Math.abs(mean[c] - v) < 2, `channel ${c}: ${mean[c]}`));
  });
});

describe('the method registry', () => {
  test('every method has its own id and a label, and the stage takes each by its id', () => {
    assert.equal(new Set(METHODS.map((m) => m.id)).size, METHODS.length);
    for (const m of METHODS) assert.ok(/^[a-z0-9]+$/.test(m.id) && m.label.trim(), JSON.stringify(m.id));
    assert.deepEqual(DITHER_METHODS, METHODS.map((m) => m.id));
    assert.ok(DITHER_METHODS.includes(STAGE_DEFAULTS.dither));
  });

  // The GIF writer takes stagePalette() as its colour table as it is, so a method that writes
  // any other colour would be re-quantised there.
  test('every method writes only the colours stagePalette() lists', () => {
    const card = testCard(40, 30);
    for (const m of METHODS) {
      for (const opts of [{ palette: 'rgb', levels: 3 }, { palette: 'gray', levels: 5 }, { palette: 'duo', levels: 2 }]) {
        const allowed = new Set(stagePalette({ ...opts, dither: m.id }).map((c) => c.join(',')));
        for (const c of distinctColours(applyStage(card, { ...opts, dither: m.id }))) assert.ok(allowed.has(c), `${m.id} ${opts.palette}: ${c}`);
      }
    }
  });
});

describe('palettes', () => {
  test('with the defaults every pixel is exactly COLOR or BG, for every method', () => {
    const card = testCard(48, 40);
    for (const dither of DITHER_METHODS) {
      const out = applyStage(card, { dither });
      assert.deepEqual([...distinctColours(out)].sort(), ['245,166,35', '46,63,207'], dither);
    }
  });

  test('Duotone gives the dark end to the darker of the two colours', () => {
    const black = makeImage(1, 1, grey(0));
    const white = makeImage(1, 1, grey(255));
    for (const [color, bg, dark, light] of [
      ['#2e3fcf', '#f5a623', [46, 63, 207], [245, 166, 35]],
      ['#ffffff', '#000000', [0, 0, 0], [255, 255, 255]],
    ]) {
      assert.deepEqual(at(applyStage(black, { color, bg }), 0, 0), [...dark, 255]);
      assert.deepEqual(at(applyStage(white, { color, bg }), 0, 0), [...light, 255]);
    }
  });

  test('Duotone in-between levels blend COLOR and BG', () => {
    assert.deepEqual(stagePalette({ levels: 3, color: [0, 0, 0], bg: [200, 100, 50] }),
      [[0, 0, 0], [100, 50, 25], [200, 100, 50]]);
  });

  test('Grayscale is grey, from the Rec. 601 luma', () => {
    const card = testCard(32, 32);
    const out = applyStage(card, { dither: 'none', levels: 16, palette: 'gray' });
    for (let i = 0; i < out.data.length; i += 4) {
      const [r, g, b] = out.data.subarray(i, i + 3);
      assert.ok(r === g && g === b);
      assert.equal(r, Math.round(Math.round((luma(...card.data.subarray(i, i + 3)) * 15) / 255) * 17));
    }
  });

  // What a GIF writer relies on: the stage writes no colour outside stagePalette.
  test('the output uses only the colours stagePalette names', () => {
    const card = testCard(40, 30);
    for (const palette of PALETTES) {
      for (const levels of [2, 3, 6, 16]) {
        for (const dither of ['bayer4', 'floyd']) {
          const table = stagePalette({ palette, levels, dither });
          if (palette === 'rgb' && levels > 6) { assert.equal(table, null); continue; }
          const allowed = new Set(table.map((c) => c.join(',')));
          for (const c of distinctColours(applyStage(card, { palette, levels, dither }))) {
            assert.ok(allowed.has(c), `${palette}/${levels}/${dither} wrote ${c}`);
          }
        }
      }
    }
    assert.equal(stagePalette({ crtBake: true }), null);
  });
});

describe('transparency', () => {
  // A ring of transparent pixels around an opaque core, one half-transparent pixel
  const img = makeImage(12, 10, (x, y) => {
    if (x === 5 && y === 5) return [90, 90, 90, 128];
    return x < 2 || y < 2 || x > 9 || y > 7 ? [x * 20, y * 20, 77, 0] : [x * 20, y * 25, 140];
  });

  for (const dither of DITHER_METHODS) {
    for (const crtBake of [false, true]) {
      test(`${dither}${crtBake ? ' with the bake' : ''}: transparent pixels pass through, others keep their alpha`, () => {
        for (const palette of PALETTES) {
          const out = applyStage(img, { dither, palette, crtBake });
          for (let i = 0; i < img.data.length; i += 4) {
            if (img.data[i + 3] === 0) assert.deepEqual(out.data.subarray(i, i + 4), img.data.subarray(i, i + 4));
            else assert.equal(out.data[i + 3], img.data[i + 3]);
          }
        }
      });
    }
  }
});

describe('CRT bake', () => {
  const flat = makeImage(64, 480, grey(136)); // 136 = level 8 of 16: passes the dither unchanged

  for (const pitch of [2, 3, 4, 5, 6]) {
    test(`scanline pitch ${pitch} on a 480-high output gives ${480 / pitch} periods`, () => {
      const out = applyStage(flat, { dither: 'none', levels: 16, palette: 'gray', crtBake: true, crtScan: pitch });
      const column = Array.from({ length: 480 }, (_, y) => at(out, 32, y)[0]);
      let periods = 0;
      for (let y = 1; y < 480; y++) if (column[y] < column[y - 1] - 10) periods++;
      assert.equal(periods, 480 / pitch);
    });
  }

  test('the vignette darkens the corners, the glow lifts dark dots beside bright ones', () => {
    const opts = { dither: 'none', levels: 16, palette: 'gray', crtBake: true, crtScan: 2 };
    const out = applyStage(flat, opts);
    assert.ok(at(out, 0, 0)[0] < at(out, 32, 240)[0] - 30);
    const dots = applyStage(makeImage(20, 20, (x) => grey(x % 2 ? 255 : 0)()), opts);
    assert.ok(at(dots, 10, 10)[0] > 0);
  });

  test('INTENSITY scales all three effects', () => {
    const base = { dither: 'none', levels: 16, palette: 'gray', crtBake: true, crtScan: 3 };
    const dots = makeImage(60, 60, (x) => grey(x % 2 ? 255 : 0)());
    const measure = (crtAmount) => {
      const f = applyStage(flat, { ...base, crtAmount });
      const d = applyStage(dots, { ...base, crtAmount });
      return {
        vignette: at(f, 32, 241)[0] - at(f, 0, 241)[0],     // centre minus edge, both off the scanlines
        scanline: at(f, 32, 241)[0] - at(f, 32, 242)[0],    // row 242 is a scanline at pitch 3
        glow: at(d, 30, 31)[0],                              // a dark dot between bright ones, off the scanlines
      };
    };
    const [low, mid, high] = [25, 50, 100].map(measure);
    for (const effect of ['vignette', 'scanline', 'glow']) {
      assert.ok(low[effect] > 0 && low[effect] < mid[effect] && mid[effect] < high[effect], `${effect}: ${low[effect]}, ${mid[effect]}, ${high[effect]}`);
    }
  });

  test('off, or at intensity 0, the output is bit-identical to the unbaked result', () => {
    const card = testCard(50, 40);
    for (const dither of DITHER_METHODS) {
      const plain = applyStage(card, { dither, palette: 'rgb', levels: 3 });
      for (const bake of [{ crtBake: false, crtAmount: 100, crtScan: 2 }, { crtBake: true, crtAmount: 0 }]) {
        assert.deepEqual(applyStage(card, { dither, palette: 'rgb', levels: 3, ...bake }).data, plain.data);
      }
      assert.notDeepEqual(applyStage(card, { dither, palette: 'rgb', levels: 3, crtBake: true }).data, plain.data);
    }
  });
});

describe('calling the stage', () => {
  test('returns a new image and leaves the input alone', () => {
    const card = testCard(20, 10);
    const before = card.data.slice();
    const out = applyStage(card, { crtBake: true });
    assert.notEqual(out.data, card.data);
    assert.deepEqual(card.data, before);
    assert.equal(out.width, 20);
    assert.equal(out.height, 10);
  });

  test('an empty image is fine', () => {
    assert.equal(applyStage({ width: 0, height: 0, data: new Uint8ClampedArray(0) }, { crtBake: true }).data.length, 0);
  });

  test('an image whose data starts at an odd offset is read correctly', () => {
    const backing = new Uint8ClampedArray(1 + 8 * 4);
    const data = backing.subarray(1);
    data.set(makeImage(8, 1, grey(255)).data);
    assert.deepEqual(applyStage({ width: 8, height: 1, data }, { palette: 'gray' }).data, new Uint8ClampedArray(32).fill(255));
  });

  const image = makeImage(2, 2, grey(0));
  const bad = [
    ['no image', null, {}, /image/],
    ['short data', { width: 2, height: 2, data: new Uint8ClampedArray(15) }, {}, /16/],
    ['plain array data', { width: 1, height: 1, data: [0, 0, 0, 255] }, {}, /Uint8ClampedArray/],
    ['fractional width', { width: 1.5, height: 2, data: new Uint8ClampedArray(12) }, {}, /size/],
    ['unknown dither', image, { dither: 'bayer3' }, /dither/],
    ['unknown palette', image, { palette: 'sepia' }, /palette/],
    ['one level', image, { levels: 1 }, /levels/],
    ['seventeen levels', image, { levels: 17 }, /levels/],
    ['levels as text', image, { levels: '4' }, /levels/],
    ['bad colour', image, { color: 'blue' }, /color/],
    ['colour out of range', image, { bg: [0, 0, 300] }, /bg/],
    ['intensity above 100', image, { crtAmount: 150 }, /crtAmount/],
    ['pitch 7', image, { crtScan: 7 }, /crtScan/],
  ];
  for (const [name, img, opts, message] of bad) {
    test(`rejects ${name}`, () => assert.throws(() => applyStage(img, opts), message));
  }

  test('the defaults are the page defaults', () => {
    assert.deepEqual({ ...STAGE_DEFAULTS }, {
      dither: 'bayer8', levels: 2, palette: 'duo', color: '#2e3fcf', bg: '#f5a623',
      crtBake: false, crtAmount: 70, crtScan: 3,
    });
  });
});
