import test from 'node:test';
import assert from 'node:assert/strict';
import { outputSize, cropRect, cropLabel, sanitizeOutput, ASPECTS } from './output-size.js';

test('output size: the longer side takes the base size', () => {
  const cases = [
    ['1x1', 480, 480, 480], ['16x9', 480, 480, 270], ['9x16', 480, 270, 480],
    ['4x3', 320, 320, 240], ['3x4', 240, 180, 240], ['16x9', 240, 240, 135],
  ];
  for (const [aspect, base, w, h] of cases) assert.deepEqual(outputSize(aspect, base), { width: w, height: h }, `${aspect} at ${base}`);
  assert.throws(() => outputSize('2x1', 480), /unknown aspect/);
});

test('crop: every aspect keeps the full master height, centred, with its own ratio', () => {
  for (const [aspect, [w, h]] of Object.entries(ASPECTS)) {
    const c = cropRect(aspect, 480, 270);
    assert.equal(c.height, 270, aspect);
    assert.ok(Math.abs(c.width / c.height - w / h) < 1e-9, aspect);
    assert.ok(Math.abs(c.x - (480 - c.width) / 2) < 1e-9 && c.y === 0, aspect);
  }
  assert.deepEqual(cropRect('16x9', 480, 270), { x: 0, y: 0, width: 480, height: 270 });
  assert.equal(cropLabel('9x16', 480), 'CROP 9:16 · 270×480');
});

test('output values outside their lists fall back to the defaults, listed ones pass', () => {
  const cases = [
    // [aspect, basesize, framecount] as read → as used
    [['9x16', '240', '48'], { aspect: '9x16', basesize: 240, framecount: 48 }],
    [['', '', ''], { aspect: '1x1', basesize: 480, framecount: 24 }],
    [['2x1', '0', '25'], { aspect: '1x1', basesize: 480, framecount: 24 }],
    [['toString', '-480', '24.5'], { aspect: '1x1', basesize: 480, framecount: 24 }],
    [[undefined, 'NaN', 'Infinity'], { aspect: '1x1', basesize: 480, framecount: 24 }],
    [['4x3', 320, 36], { aspect: '4x3', basesize: 320, framecount: 36 }],
    [['3x4', ' 320 ', true], { aspect: '3x4', basesize: 320, framecount: 24 }],
  ];
  for (const [[aspect, basesize, framecount], want] of cases) {
    assert.deepEqual(sanitizeOutput({ aspect, basesize, framecount }), want, JSON.stringify([aspect, basesize, framecount]));
  }
});
