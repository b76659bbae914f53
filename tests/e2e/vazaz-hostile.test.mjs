// VAZAZ against files made to hurt it: SVGs whose drawing would take the page for seconds or for
// good, and files far larger than any picture it takes. Each is refused before it is read or
// drawn, in one line that says why, the current image kept, and the page keeps answering while
// it happens (a timer's longest gap is watched throughout).
import test from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, truncateSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import pngjs from 'pngjs';
import { launchBrowser, hideGate, PAGE_URL } from './lib/browser.mjs';

const { PNG } = pngjs;
let browser;
let dir;
test.before(async () => {
  browser = await launchBrowser();
  dir = mkdtempSync(path.join(tmpdir(), 'vazaz-hostile-'));
});
test.after(() => {
  if (dir) rmSync(dir, { recursive: true, force: true });
  return browser?.close();
});

const SLOW = 180000;
/**
 * How long a refusal may take, and the longest the page may stop answering meanwhile: loose
 * enough for a loaded two-core machine, well under what these files cost when drawn (seconds of
 * a dead page at the least, or a page that never answers again).
 */
const REFUSED_WITHIN_MS = 10000;
const LONGEST_STALL_MS = 2500;

async function vazazPage() {
  const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
  await context.route(/^https?:\/\//, (route) => route.abort());
  const page = await context.newPage();
  page.setDefaultTimeout(SLOW);
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(err));
  await page.goto(PAGE_URL);
  await hideGate(page);
  await page.waitForFunction(() => window.QUILL && window.QUILL.vazaz && window.QUILL.sidebar);
  await page.evaluate(() => window.QUILL.sidebar.showModule('impro', { sequence: false }));
  return page;
}

function png(name, width, height, [r, g, b]) {
  const img = new PNG({ width, height });
  for (let i = 0; i < width * height; i++) img.data.set([r, g, b, 255], i * 4);
  return { name, mimeType: 'image/png', buffer: PNG.sync.write(img) };
}

/** Chooses a file through the page's own input and waits until every view has its result. */
async function load(page, file) {
  const before = await page.evaluate(() => window.QUILL.vazaz.state().image?.serial ?? 0);
  await page.setInputFiles('#vazazFile', file);
  await page.waitForFunction((n) => {
    const s = window.QUILL.vazaz.state();
    return s.image && s.image.serial > n && s.dither && s.ascii;
  }, before);
}

/** A timer that notes its longest gap: how long the page stopped answering. */
const startHeartbeat = (page) => page.evaluate(() => {
  const beat = { last: performance.now(), longest: 0 };
  window.__vazazBeat = beat;
  const tick = () => {
    const now = performance.now();
    beat.longest = Math.max(beat.longest, now - beat.last);
    beat.last = now;
    beat.timer = setTimeout(tick, 20);
  };
  tick();
});
const longestStall = (page) => page.evaluate(() => {
  const beat = window.__vazazBeat;
  const longest = Math.max(beat.longest, performance.now() - beat.last);
  beat.longest = 0;
  return Math.round(longest);
});

/** Writes `text` into the test's folder and returns its path (files go in by path, as a user picks them). */
const written = (name, text) => {
  const file = path.join(dir, name);
  writeFileSync(file, text);
  return file;
};
/** A file of `bytes` that takes no room on disk: its size is all that is judged. */
const sparse = (name, bytes, head = Buffer.alloc(0)) => {
  const file = written(name, head);
  truncateSync(file, bytes);
  return file;
};

const svg = (body, attrs = 'width="800" height="600"') => `<svg xmlns="http://www.w3.org/2000/svg" ${attrs}>${body}</svg>`;

function billionLaughs() {
  const lines = ['<!ENTITY lol "lol">'];
  for (let i = 1; i <= 9; i++) lines.push(`<!ENTITY lol${i} "${`&lol${i === 1 ? '' : i - 1};`.repeat(10)}">`);
  return `<?xml version="1.0"?>\n<!DOCTYPE svg [\n${lines.join('\n')}\n]>\n${svg('<text x="10" y="40" font-size="20">&lol9;</text>')}`;
}

/** Asserts that `file` is refused with `reason` within the limits while `base` stays; returns the figures. */
async function refused(page, filePath, reason, base) {
  const name = path.basename(filePath);
  await longestStall(page);
  const started = Date.now();
  await page.setInputFiles('#vazazFile', filePath);
  await page.waitForFunction((n) => document.getElementById('dReadout').textContent.startsWith('ERROR: ') && document.getElementById('dReadout').textContent.includes(n),
    name, { timeout: 30000 }).catch(() => { throw new Error(`${name}: no refusal within 30 s`); });
  const ms = Date.now() - started;
  const stall = await longestStall(page);
  const s = await page.evaluate(() => ({ image: window.QUILL.vazaz.state().image, readouts: ['d', 'a', 'h'].map((p) => document.getElementById(`${p}Readout`).textContent) }));
  const line = `ERROR: ${reason}: ${name} — KEPT THE CURRENT IMAGE`;
  for (const text of s.readouts) typeof reason === 'string' ? assert.equal(text, line, name) : assert.match(text, new RegExp(`^ERROR: ${reason.source}: ${name.replace('.', '\\.')} — KEPT THE CURRENT IMAGE$`), name);
  assert.equal(s.image.name, base, `${name}: the current image stays`);
  assert.ok(ms < REFUSED_WITHIN_MS, `${name}: refused after ${ms} ms`);
  assert.ok(stall < LONGEST_STALL_MS, `${name}: the page stopped answering for ${stall} ms`);
  return { name, ms, stall };
}

test('SVGs that would take the page for seconds or for good are refused before they are drawn, saying why; a modest one draws as it is, a costly one only as large as it draws without holding the page', async (t) => {
  const page = await vazazPage();
  await load(page, png('base.png', 320, 180, [200, 40, 40]));
  await startHeartbeat(page);

  // <use> ten deep, each level drawing the one below ten times: a few hundred bytes, 10¹⁰ shapes.
  let defs = '<rect id="u0" width="1" height="1" fill="#fff"/>';
  for (let i = 1; i <= 10; i++) defs += `<g id="u${i}">${`<use href="#u${i - 1}" x="${i}"/>`.repeat(10)}</g>`;
  const cases = [
    [written('laughs.svg', billionLaughs()), 'SVG DECLARES ENTITIES'],
    [written('uses.svg', svg(`<defs>${defs}</defs><use href="#u10"/>`)), 'SVG TOO COMPLEX (MORE THAN 10,000 ELEMENTS)'],
    [written('morph.svg', svg('<filter id="f" x="0" y="0" width="1" height="1"><feMorphology operator="dilate" radius="900"/></filter><rect width="800" height="600" fill="#888" filter="url(#f)"/>')), 'SVG FILTER TOO HEAVY (MORPHOLOGY RADIUS 900, AT MOST 24)'],
    [written('blurs.svg', svg(`<filter id="f" x="-50%" y="-50%" width="200%" height="200%">${'<feGaussianBlur stdDeviation="200"/>'.repeat(40)}</filter>${'<rect width="800" height="600" fill="#888" filter="url(#f)"/>'.repeat(10)}`)), 'SVG FILTERS TOO HEAVY (400 PRIMITIVES, AT MOST 16)'],
    [written('rects.svg', svg('<rect width="1" height="1" fill="#0f0"/>'.repeat(300000))), 'SVG TOO LARGE (11 MB, AT MOST 2.0 MB)'],
    [written('shapes.svg', svg('<circle r="1"/>'.repeat(40000))), 'SVG TOO COMPLEX (MORE THAN 10,000 ELEMENTS)'],
  ];
  const figures = [];
  for (const [file, reason] of cases) figures.push(await refused(page, file, reason, 'base.png'));
  t.diagnostic(figures.map((f) => `${f.name}: refused in ${f.ms} ms, longest stall ${f.stall} ms`).join('; '));

  // An ordinary drawing with its DOCTYPE, a reused shape and a soft shadow is what it was before.
  const modest = written('modest.svg', `<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">\n${svg('<defs><filter id="s"><feGaussianBlur stdDeviation="3"/></filter><rect id="r" width="200" height="150" fill="#00f"/></defs><rect width="400" height="300" fill="#0f0"/><use href="#r" x="100" y="75" filter="url(#s)"/>', 'width="400" height="300"')}`);
  await load(page, modest);
  const shown = await page.evaluate(() => {
    const hex = document.getElementById('hexCanvas');
    const at = (x, y) => [...hex.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)];
    return { image: window.QUILL.vazaz.state().image, corner: at(10, 10), middle: at(200, 150) };
  });
  assert.deepEqual([shown.image.name, shown.image.width, shown.image.height], ['modest.svg', 400, 300]);
  assert.deepEqual([shown.corner, shown.middle], [[0, 255, 0], [0, 0, 255]]);

  // As much as an SVG may hold, and costly to paint (large shapes over one another, filters run
  // on the whole picture): drawn only as large as it draws without holding the page.
  const blurs = '<feGaussianBlur stdDeviation="40"/>'.repeat(8);
  const circles = '<circle cx="960" cy="540" r="500" fill="#fff" stroke="#f00" stroke-width="9" opacity="0.5"/>'.repeat(9900);
  const most = written('most.svg', svg(`<filter id="f">${blurs}</filter><rect width="1920" height="1080" fill="#444" filter="url(#f)"/><circle r="500" filter="url(#f)"/>${circles}`, 'width="1920" height="1080"'));
  await longestStall(page);
  await load(page, most);
  const stall = await longestStall(page);
  const drawn = await page.evaluate(() => window.QUILL.vazaz.state().image);
  t.diagnostic(`most.svg: drawn at ${drawn.width}×${drawn.height}, longest stall ${stall} ms`);
  assert.deepEqual([drawn.name, drawn.sourceWidth, drawn.sourceHeight], ['most.svg', 1920, 1080]);
  assert.ok(drawn.width < 1920 && drawn.width / drawn.height > 1.7, `drawn at ${drawn.width}×${drawn.height}`);
  assert.ok(stall < LONGEST_STALL_MS, `the page stopped answering for ${stall} ms`);
  assert.deepEqual(page.errors, []);
});

test('a file of any image type larger than the page takes is refused by its size before any of it is read', async (t) => {
  const page = await vazazPage();
  await load(page, png('base.png', 320, 180, [40, 200, 40]));
  await startHeartbeat(page);
  const jpegHead = Buffer.from('ffd8ffe000104a46494600010100000100010000', 'hex');
  const cases = [
    [sparse('huge.jpg', 3 * 2 ** 30, jpegHead), 'FILE TOO LARGE (3.0 GB, AT MOST 64 MB)'],
    [sparse('padded.png', 1.5 * 2 ** 30, png('p.png', 8, 8, [0, 0, 0]).buffer), 'FILE TOO LARGE (1.5 GB, AT MOST 64 MB)'],
    [sparse('wide.gif', 200 * 2 ** 20, Buffer.from('GIF89a')), 'FILE TOO LARGE (200.0 MB, AT MOST 64 MB)'],
    [sparse('big.svg', 64 * 2 ** 20, Buffer.from('<svg xmlns="http://www.w3.org/2000/svg">')), 'SVG TOO LARGE (64 MB, AT MOST 2.0 MB)'],
  ];
  const figures = [];
  for (const [file, reason] of cases) figures.push(await refused(page, file, reason, 'base.png'));
  t.diagnostic(figures.map((f) => `${f.name}: refused in ${f.ms} ms, longest stall ${f.stall} ms`).join('; '));
  assert.deepEqual(page.errors, []);
});
