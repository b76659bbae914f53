// The typeface table in Chromium and in the host's WebKitGTK, read the way RED3O's TEXT source
// reads it: each entry goes through the font loader's parse step and the resulting font lays the
// string out. These checks hold the table and the layout together: fallback to "?", advances,
// line feeds and holes cut from outlines.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './lib/browser.mjs';

const KEYS = ['helvetiker_bold', 'helvetiker_regular', 'optimer_bold', 'gentilis_bold', 'droid_sans_bold', 'droid_serif_bold'];

let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  page = await openPage(browser);
  page.consoleErrors = [];
  page.on('console', (msg) => { if (msg.type() === 'error') page.consoleErrors.push(msg.text()); });
  // Layout helpers in the page: shapes at size = resolution, so one scene unit is one font unit.
  await page.evaluate(() => {
    const fonts = {};
    const font = (key) => (fonts[key] ??= new THREE.FontLoader().parse(QUILL_FONTS[key]));
    const shapes = (key, text) => font(key).generateShapes(text, QUILL_FONTS[key].resolution);
    const outline = (shape) => shape.getPoints(4).map((p) => [Math.round(p.x * 1000) / 1000, Math.round(p.y * 1000) / 1000]);
    const box = (shape) => {
      const pts = shape.getPoints(4);
      return { minX: Math.min(...pts.map((p) => p.x)), minY: Math.min(...pts.map((p) => p.y)) };
    };
    window.typefaceProbe = {
      /** Every shape of the laid-out string, with its holes, as rounded point lists. */
      layout: (key, text) => shapes(key, text).map((s) => ({ outline: outline(s), holes: s.holes.map((h) => h.getPoints(4).length) })),
      /** Where the last shape of the string starts: the pen position of the last glyph. */
      lastGlyphAt: (key, text) => box(shapes(key, text).at(-1)),
    };
  });
});
after(async () => { await browser?.close(); });

const probe = (fn, ...args) => page.evaluate(([name, a]) => window.typefaceProbe[name](...a), [fn, args]);

test('the page carries all six typefaces with their glyph counts', async () => {
  const counts = await page.evaluate(() => Object.fromEntries(Object.entries(QUILL_FONTS).map(([k, f]) => [k, Object.keys(f.glyphs).length])));
  assert.deepEqual(Object.keys(counts), KEYS);
  assert.deepEqual(Object.values(counts), [207, 208, 219, 704, 591, 591]);
});

test('a space draws nothing and advances by its own width', async () => {
  const expected = [375, 375, 375, 346, 361, 361];
  for (const [i, key] of KEYS.entries()) {
    assert.deepEqual(await probe('layout', key, ' '), [], key);
    const alone = await probe('lastGlyphAt', key, 'I');
    const afterSpace = await probe('lastGlyphAt', key, ' I');
    assert.equal(afterSpace.minX - alone.minX, expected[i], key);
  }
});

test('a missing character lays out as "?" and advances by the width of "?"', async () => {
  const cases = [
    ['helvetiker_bold', 'é'],
    ['optimer_bold', 'Ж'],       // Cyrillic outside the Droid typefaces
    ['gentilis_bold', '😀'],     // beyond U+FFFF
  ];
  for (const [key, ch] of cases) {
    assert.deepEqual(await probe('layout', key, `${ch}I`), await probe('layout', key, '?I'), `${key} ${ch}`);
  }
  // the same character where the typeface has it is not "?"
  assert.notDeepEqual(await probe('layout', 'gentilis_bold', 'é'), await probe('layout', 'gentilis_bold', '?'));
});

test("Gentilis Bold's combining marks do not move the pen, except U+031B", async () => {
  const marks = await page.evaluate(() => Object.keys(QUILL_FONTS.gentilis_bold.glyphs)
    .filter((c) => c.codePointAt(0) >= 0x300 && c.codePointAt(0) <= 0x36f).sort());
  assert.equal(marks.length, 20);
  const plain = await probe('lastGlyphAt', 'gentilis_bold', 'II');
  const moving = [];
  for (const mark of marks) {
    const at = await probe('lastGlyphAt', 'gentilis_bold', `I${mark}I`);
    if (at.minX !== plain.minX) moving.push(mark.codePointAt(0).toString(16));
  }
  assert.deepEqual(moving, ['31b']);
  // and zero-width space and BOM in the Droid typefaces
  for (const key of ['droid_sans_bold', 'droid_serif_bold']) {
    for (const ch of ['\u200b', '\ufeff']) {
      assert.equal((await probe('lastGlyphAt', key, `I${ch}I`)).minX, (await probe('lastGlyphAt', key, 'II')).minX, key);
    }
  }
});

test('a line feed moves down by yMax − yMin + underlineThickness', async () => {
  for (const key of KEYS) {
    const { yMax, yMin } = await page.evaluate((k) => QUILL_FONTS[k].boundingBox, key);
    const thickness = await page.evaluate((k) => QUILL_FONTS[k].underlineThickness, key);
    const first = await probe('lastGlyphAt', key, 'I');
    const second = await probe('lastGlyphAt', key, 'I\nI');
    assert.equal(second.minX, first.minX, key);
    assert.ok(Math.abs(first.minY - second.minY - (yMax - yMin + thickness)) < 1e-6, key);
  }
});

test('"o" and "e" in Gentilis Bold keep their holes, though the hole is listed first', async () => {
  const outlines = await page.evaluate(() => ['o', 'e'].map((c) => QUILL_FONTS.gentilis_bold.glyphs[c].o));
  // the premise: two contours, the counter-clockwise hole first (end points are enough to tell)
  for (const o of outlines) {
    const contours = o.trim().split(/ (?=m )/).map((c) => {
      const t = c.split(' ');
      const points = [];
      for (let i = 0; i < t.length;) {
        const n = { m: 2, l: 2, q: 4, b: 6 }[t[i++]];
        points.push([Number(t[i]), Number(t[i + 1])]);
        i += n;
      }
      return points;
    });
    const area = (p) => p.reduce((s, [x, y], i) => s + x * p[(i + 1) % p.length][1] - p[(i + 1) % p.length][0] * y, 0);
    assert.deepEqual(contours.map((c) => Math.sign(area(c))), [1, -1]);
  }
  for (const ch of ['o', 'e']) {
    const shapes = await probe('layout', 'gentilis_bold', ch);
    assert.equal(shapes.length, 1, `${ch}: one solid`);
    assert.equal(shapes[0].holes.length, 1, `${ch}: one hole`);
  }
});

test('"QUILLMOR" lays out in all six typefaces without "?" and extrudes', async () => {
  page.consoleErrors.length = 0;
  for (const key of KEYS) {
    const { shapes, missing, vertices } = await page.evaluate((k) => {
      const font = new THREE.FontLoader().parse(QUILL_FONTS[k]);
      const geometry = new THREE.TextGeometry('QUILLMOR', { font, size: 1, height: 0.2, curveSegments: 4 });
      return {
        shapes: font.generateShapes('QUILLMOR', 1).length,
        missing: [...'QUILLMOR'].filter((c) => !QUILL_FONTS[k].glyphs[c]),
        vertices: geometry.attributes.position.count,
      };
    }, key);
    assert.deepEqual(missing, [], key);
    assert.ok(shapes >= 8, `${key}: ${shapes} shapes`);
    assert.ok(vertices > 0, key);
  }
  assert.deepEqual(page.consoleErrors, []);
  assert.deepEqual(page.errors, []);
});
