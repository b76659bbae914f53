// The VAZAZ page in real Chromium: its controls and defaults, the tool switch and the dimmed
// boxes, a fixed layout whatever is loaded, loading by file chooser, drop and paste, the three
// tools' results and exports, and the shared image reaching RED3O's TARGET.
import test from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import zlib from 'node:zlib';
import pngjs from 'pngjs';
import { launchBrowser, hideGate, PAGE_URL } from './lib/browser.mjs';

const { PNG } = pngjs;
let browser;
test.before(async () => { browser = await launchBrowser(); });
test.after(() => browser?.close());

/** A PNG file for setInputFiles: pixel(x, y) → [r, g, b]. */
function png(name, width, height, pixel) {
  const img = new PNG({ width, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const [r, g, b] = pixel(x, y);
      img.data.set([r, g, b, 255], (y * width + x) * 4);
    }
  }
  return { name, mimeType: 'image/png', buffer: PNG.sync.write(img) };
}
const flat = (name, width, height, rgb) => png(name, width, height, () => rgb);

/** A flat-colour PNG of any size, its rows deflated as a stream so no full pixel buffer is made. */
async function hugeFlatPng(name, width, height, [r, g, b]) {
  const row = Buffer.alloc(1 + width * 3);
  for (let x = 0; x < width; x++) row.set([r, g, b], 1 + x * 3);
  const deflate = zlib.createDeflate({ level: 9 });
  const parts = [];
  deflate.on('data', (d) => parts.push(d));
  const done = new Promise((resolve) => deflate.on('end', resolve));
  for (let y = 0; y < height; y++) if (!deflate.write(row)) await new Promise((res) => deflate.once('drain', res));
  deflate.end();
  await done;
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(zlib.crc32(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr.set([8, 2, 0, 0, 0], 8); // 8-bit RGB
  const buffer = Buffer.concat([Buffer.from('89504e470d0a1a0a', 'hex'), chunk('IHDR', ihdr), chunk('IDAT', Buffer.concat(parts)), chunk('IEND', Buffer.alloc(0))]);
  return { name, mimeType: 'image/png', buffer };
}

// A shared machine under heavy load can take far longer than playwright's 30 s to load the page.
const SLOW = 180000;

/** Brings up a module page and waits until its boxes have slid into place: a click lands where they come to rest. */
async function showPage(page, mod) {
  await page.evaluate((m) => window.QUILL.sidebar.showModule(m, { sequence: false }), mod);
  await page.waitForFunction((m) => [...document.querySelectorAll(`.modpage[data-mod="${m}"] .box`)].every((b) => b.classList.contains('revealed') && b.getAnimations().every((a) => a.playState === 'finished')), mod);
}

async function vazazPage({ permissions = [], init = null } = {}) {
  const context = await browser.newContext({ viewport: { width: 1600, height: 900 }, permissions });
  if (init) await context.addInitScript(init);
  await context.route(/^https?:\/\//, (route) => route.abort());
  const page = await context.newPage();
  page.setDefaultTimeout(SLOW);
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(err));
  await page.goto(PAGE_URL);
  await hideGate(page);
  await page.waitForFunction(() => window.QUILL && window.QUILL.vazaz && window.QUILL.sidebar);
  await showPage(page, 'impro');
  return page;
}

/** Chooses a file through the page's own file input and waits until every view has its result. */
async function load(page, file) {
  const before = await page.evaluate(() => window.QUILL.vazaz.state().image?.serial ?? 0);
  await page.setInputFiles('#vazazFile', file);
  await page.waitForFunction((n) => {
    const s = window.QUILL.vazaz.state();
    return s.image && s.image.serial > n && s.dither && s.ascii;
  }, before);
}

const pick = (page, id, value) => page.evaluate(([id, value]) => {
  const el = document.getElementById(id);
  if (el.type === 'checkbox') el.checked = value; else el.value = String(value);
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.dispatchEvent(new Event('change', { bubbles: true }));
}, [id, value]);

/** The dither canvas's pixels as [r, g, b] rows. */
const ditherPixels = (page) => page.evaluate(() => {
  const c = document.getElementById('ditherCanvas');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const rows = [];
  for (let y = 0; y < c.height; y++) {
    const row = [];
    for (let x = 0; x < c.width; x++) row.push([d[(y * c.width + x) * 4], d[(y * c.width + x) * 4 + 1], d[(y * c.width + x) * 4 + 2]]);
    rows.push(row);
  }
  return rows;
});

/** The clipboard's text once it has changed from `before` (copies answer asynchronously). */
async function clipboardAfter(page, before) {
  const changed = await page.waitForFunction((b) => navigator.clipboard.readText().then((text) => text !== b && { text }), before, { polling: 100, timeout: 60000 });
  return (await changed.jsonValue()).text;
}

/** Waits for the dither job started by the last change to land on the canvas. */
const settled = (page) => page.evaluate(() => window.QUILL.vazaz.recomputeDither());

// [id, min, max, step, default, readout at start]
const SLIDERS = [
  ['dBlock', '1', '24', '1', '6', '6'],
  ['dBright', '40', '180', '2', '100', '100%'],
  ['dContrast', '40', '220', '2', '100', '100%'],
  ['aCols', '30', '220', '2', '100', '100'],
  ['hexCount', '3', '16', '1', '8', '8'],
];
const SELECTS = {
  dPalette: [[['rgb', 'Full RGB'], ['gray', 'Grayscale'], ['duo', 'Duotone']], 'duo'],
  aRamp: [[['classic', 'Classic'], ['blocks', 'Blocks'], ['binary', 'Binary'], ['custom', 'Custom']], 'classic'],
  aColorMode: [[['mono', 'Monochrome'], ['source', 'Source colors']], 'mono'],
};

test('the page at start: boxes on their grid lines, every control with its default and readout, nothing loaded', async () => {
  const page = await vazazPage();
  const s = await page.evaluate(({ SLIDERS, SELECTS }) => {
    const $ = (id) => document.getElementById(id);
    const shown = (el) => el.getClientRects().length > 0;
    const pageEl = document.querySelector('.modpage[data-mod="impro"]');
    const [row1, row2] = pageEl.querySelectorAll(':scope > .mrow');
    const box = (b) => [b.querySelector('.bhd > span').textContent, b.className.replace(/\s*revealed/, ''), b.dataset.view ?? null];
    const rect = (el) => el.getBoundingClientRect();
    const opts = [...row2.children];
    return {
      row1: [...row1.children].map(box),
      row2grid: row2.classList.contains('grid3'),
      row2: opts.map(box),
      // grid lines: boxes sharing a top edge
      lines: [...new Set(opts.map((b) => Math.round(rect(b).top)))].length,
      tabs: [...pageEl.querySelectorAll('.bhd .subtabs .subtab')].map((t) => [t.textContent, t.dataset.view, t.classList.contains('active')]),
      sliders: SLIDERS.map(([id]) => [id, $(id).min, $(id).max, $(id).step, $(id).value, $(`${id}Label`).textContent]),
      selects: Object.fromEntries(Object.keys(SELECTS).map((id) => [id, [[...$(id).options].map((o) => [o.value, o.textContent]), $(id).value, $(id).classList.contains('qmsel-native')]])),
      checks: [$('dPixelate').checked, $('aInvert').checked],
      custom: [$('aCustomRamp').value, shown($('rowCustomRamp'))],
      file: [$('vazazFile').accept, $('vazazFile').multiple, shown($('vazazFile'))],
      zone: [$('vazazDrop').className, getComputedStyle($('vazazDrop')).display, getComputedStyle($('vazazDrop')).overflow, rect($('vazazDrop')).width / rect($('vazazDrop')).height],
      hint: [$('vazazDrop').querySelector('.drop-hint').innerText.split('\n').map((t) => t.trim()).filter(Boolean), getComputedStyle($('vazazDrop').querySelector('.drop-hint')).pointerEvents],
      displays: ['ditherCanvas', 'asciiOut', 'hexCanvas'].map((id) => [id, shown($(id))]),
      canvases: [$('ditherCanvas').width, $('ditherCanvas').height, $('hexCanvas').width, $('hexCanvas').height, $('hexCanvas').classList.contains('eyedrop-canvas')],
      ascii: $('asciiOut').textContent,
      readouts: ['d', 'a', 'h'].map((p) => [$(`${p}Readout`).textContent, shown($(`${p}Readout`))]),
      exports: [...pageEl.querySelectorAll('.vz-export')].map((e) => [e.dataset.view, shown(e), [...e.querySelectorAll('button')].map((b) => [b.id, b.textContent])]),
      sampleInHex: Boolean(pageEl.querySelector('.vz-export[data-view="hex"] .sample-box #hexSampleChip + .vals #hexSampleHex')),
      sample: [$('hexSampleHex').textContent, $('hexSampleRgb').textContent, getComputedStyle($('hexSampleChip')).backgroundColor],
      swatches: [$('hexPalette').children.length, $('hexCaptured').children.length, $('hexPalette').className, $('hexCaptured').className],
      buttons: ['hexGenBtn', 'hexClearBtn'].map((id) => $(id).textContent),
      note: pageEl.querySelector('.vz-note').textContent,
    };
  }, { SLIDERS, SELECTS });
  assert.deepEqual(s.row1, [['VIEWPORT', 'box grow2', null], ['EXPORT', 'box fixed', null]]);
  assert.ok(s.row2grid);
  assert.deepEqual(s.row2, [
    ['DITHER: PRE-PROCESS', 'box', 'dither'], ['DITHER: TONE', 'box', 'dither'], ['DITHER: PALETTE', 'box', 'dither'],
    ['ASCII: RESOLUTION', 'box viewdim', 'ascii'], ['ASCII: CHARACTERS', 'box viewdim', 'ascii'], ['ASCII: COLOR MODE', 'box viewdim', 'ascii'],
    ['HEX: AUTO PALETTE', 'box viewdim', 'hex'], ['HEX: PALETTE', 'box wide2 viewdim', 'hex'],
    ['HEX: CAPTURED', 'box wide viewdim', 'hex'],
  ]);
  assert.equal(s.lines, 4);
  assert.deepEqual(s.tabs, [['DITHER', 'dither', true], ['ASCII', 'ascii', false], ['HEX', 'hex', false]]);
  assert.deepEqual(s.sliders, SLIDERS);
  assert.deepEqual(s.selects, Object.fromEntries(Object.entries(SELECTS).map(([id, [o, v]]) => [id, [o, v, true]])));
  assert.deepEqual(s.checks, [true, false]);
  assert.deepEqual(s.custom, [' .:oO#@', false]);
  assert.deepEqual(s.file, ['image/*', false, false]);
  assert.deepEqual(s.zone.slice(0, 3), ['viewfinder dropzone', 'flex', 'hidden']);
  assert.ok(Math.abs(s.zone[3] - 16 / 9) < 0.01, `zone aspect ${s.zone[3]}`);
  assert.deepEqual(s.hint, [['DRAG IMAGE HERE', 'or click to browse'], 'none']);
  assert.deepEqual(s.displays, [['ditherCanvas', false], ['asciiOut', false], ['hexCanvas', false]]);
  assert.deepEqual(s.canvases, [280, 200, 280, 200, true]);
  assert.equal(s.ascii, '// AWAITING IMAGE //');
  assert.deepEqual(s.readouts, [['AWAITING IMAGE', true], ['AWAITING IMAGE', false], ['AWAITING IMAGE — CLICK TO SAMPLE', false]]);
  assert.deepEqual(s.exports, [
    ['dither', true, [['dExportBtn', '↓ EXPORT PNG']]],
    ['ascii', false, [['aCopyBtn', '⧉ COPY'], ['aExportBtn', '↓ PNG']]],
    ['hex', false, [['hexCopyBtn', '⧉ COPY HEX']]],
  ]);
  assert.ok(s.sampleInHex);
  assert.deepEqual(s.sample, ['#000000', 'rgb(0,0,0)', 'rgb(0, 0, 0)']);
  assert.deepEqual(s.swatches, [0, 0, 'swatchgrid vz-swatches', 'swatchgrid vz-swatches']);
  assert.deepEqual(s.buttons, ['⚙ EXTRACT', 'CLEAR']);
  assert.equal(s.note, 'uses shared COLOR / BG from RED3O');
  assert.deepEqual(page.errors, []);
});

test('tool switch: tab, shown blocks and dimmed boxes follow; dimmed boxes ignore clicks and keep their values; the custom ramp row only for Custom', async () => {
  const page = await vazazPage();
  const snapshot = () => page.evaluate(() => {
    const shown = (el) => el.getClientRects().length > 0;
    const pageEl = document.querySelector('.modpage[data-mod="impro"]');
    return {
      active: [...pageEl.querySelectorAll('.subtab.active')].map((t) => t.dataset.view),
      dim: [...pageEl.querySelectorAll('.vz-options > .box')].map((b) => [b.dataset.view, b.classList.contains('viewdim')]),
      readouts: [...pageEl.querySelectorAll('.vz-readout')].filter(shown).map((e) => e.dataset.view),
      exports: [...pageEl.querySelectorAll('.vz-export')].filter(shown).map((e) => e.dataset.view),
    };
  });
  for (const view of ['ascii', 'hex', 'dither']) {
    await page.click(`.subtab[data-view="${view}"]`);
    const s = await snapshot();
    assert.deepEqual(s.active, [view]);
    assert.ok(s.dim.every(([v, dim]) => dim === (v !== view)), JSON.stringify(s.dim));
    assert.deepEqual([s.readouts, s.exports], [[view], [view]]);
  }
  // Dimmed: drawn faded, and a real pointer click on the INVERT box changes nothing. The fade
  // is read once it has run its course.
  await page.waitForFunction(() => document.getElementById('aInvert').closest('.box').getAnimations().every((a) => a.transitionProperty !== 'filter'));
  const look = await page.evaluate(() => {
    const b = document.getElementById('aInvert').closest('.box');
    const cs = getComputedStyle(b);
    return [cs.filter, cs.pointerEvents, cs.transitionDuration];
  });
  assert.deepEqual(look, ['opacity(0.32) saturate(0.35) brightness(0.6)', 'none', '0.15s']);
  const invert = await page.locator('#aInvert').boundingBox();
  await page.mouse.click(invert.x + invert.width / 2, invert.y + invert.height / 2);
  assert.equal(await page.evaluate(() => document.getElementById('aInvert').checked), false);

  // Values set in a tool survive switching away and back.
  await page.click('.subtab[data-view="ascii"]');
  await page.click('#aInvert');
  await page.click('#aRamp + .qmsel .qmsel-btn');
  await page.click('#aRamp + .qmsel .qmsel-opt[data-value="custom"]');
  assert.equal(await page.isVisible('#aCustomRamp'), true);
  await page.fill('#aCustomRamp', 'xyz');
  await page.click('.subtab[data-view="hex"]');
  await page.click('.subtab[data-view="ascii"]');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('aInvert').checked, document.getElementById('aRamp').value, document.getElementById('aCustomRamp').value]), [true, 'custom', 'xyz']);
  for (const [ramp, visible] of [['blocks', false], ['custom', true], ['binary', false]]) {
    await page.click('#aRamp + .qmsel .qmsel-btn');
    await page.click(`#aRamp + .qmsel .qmsel-opt[data-value="${ramp}"]`);
    assert.equal(await page.isVisible('#rowCustomRamp'), visible, ramp);
  }
  assert.deepEqual(page.errors, []);
});

test('a 12,000 × 12,000 image is scaled once to the working size, on the worker', async () => {
  const page = await vazazPage();
  await load(page, await hugeFlatPng('huge.png', 12000, 12000, [40, 200, 90]));
  const s = await page.evaluate(() => ({
    state: window.QUILL.vazaz.state(),
    hex: [document.getElementById('hexCanvas').width, document.getElementById('hexCanvas').height],
    readout: document.getElementById('hReadout').textContent,
  }));
  assert.deepEqual([s.state.image.width, s.state.image.height, s.state.image.sourceWidth, s.state.image.sourceHeight], [1920, 1920, 12000, 12000]);
  // Off the page thread: decoded on the worker.
  assert.equal(s.state.image.decodedOn, 'worker');
  assert.deepEqual(s.hex, [1920, 1920]);
  assert.deepEqual([s.state.dither.width, s.state.dither.height], [320, 320]);
  assert.equal(s.readout, 'HUGE.PNG 1920×1920 (FROM 12000×12000) — CLICK TO SAMPLE');
  assert.deepEqual(page.errors, []);
});

test('a very wide and a very tall image leave every box in place and the viewport 16:9, in every tool', async () => {
  const page = await vazazPage();
  const layout = () => page.evaluate(() => {
    const pageEl = document.querySelector('.modpage[data-mod="impro"]');
    const r = (el) => { const b = el.getBoundingClientRect(); return [b.left, b.top, b.width, b.height].map((v) => Math.round(v * 10) / 10); };
    const zone = document.getElementById('vazazDrop').getBoundingClientRect();
    const inside = ['ditherCanvas', 'asciiOut', 'hexCanvas'].map((id) => document.getElementById(id).getBoundingClientRect())
      .filter((b) => b.width > 0)
      .every((b) => b.left >= zone.left - 0.5 && b.right <= zone.right + 0.5 && b.top >= zone.top - 0.5 && b.bottom <= zone.bottom + 0.5);
    return { boxes: [...pageEl.querySelectorAll('.box')].map(r), zone: r(document.getElementById('vazazDrop')), inside };
  });
  const start = await layout();
  for (const file of [flat('wide.png', 4000, 200, [200, 60, 60]), flat('tall.png', 200, 4000, [60, 60, 200])]) {
    await load(page, file);
    for (const view of ['dither', 'ascii', 'hex']) {
      await page.click(`.subtab[data-view="${view}"]`);
      const now = await layout();
      assert.deepEqual(now.boxes, start.boxes, `${file.name} in ${view}`);
      assert.deepEqual(now.zone, start.zone);
      assert.ok(now.inside, `${file.name}: the display stays inside the zone in ${view}`);
    }
  }
  const state = await page.evaluate(() => window.QUILL.vazaz.state().image);
  assert.deepEqual([state.width, state.height], [96, 1920]);
  assert.deepEqual(page.errors, []);
});

test('DITHER: flat mid-grey through Bayer 2×2 at LEVELS 2 is a checkerboard; RED3O\'s COLOR reaches the next Duotone result', async () => {
  const page = await vazazPage();
  await pick(page, 'dither', 'bayer2');
  await pick(page, 'levels', 2);
  await pick(page, 'dPixelate', false);
  await pick(page, 'dPalette', 'gray');
  await load(page, flat('grey.png', 64, 36, [128, 128, 128]));
  await settled(page);
  const grey = await ditherPixels(page);
  assert.equal(grey.length, 36);
  for (let y = 0; y < 36; y++) {
    for (let x = 0; x < 64; x++) {
      const v = grey[y][x][0];
      assert.ok(v === 0 || v === 255);
      if (x > 0) assert.notEqual(v, grey[y][x - 1][0], `(${x}, ${y}) alternates along the row`);
      if (y > 0) assert.notEqual(v, grey[y - 1][x][0], `(${x}, ${y}) alternates down the column`);
    }
  }

  await pick(page, 'dPalette', 'duo');
  await settled(page);
  const colours = async () => [...new Set((await ditherPixels(page)).flat().map((p) => p.join(',')))].sort();
  assert.deepEqual(await colours(), ['245,166,35', '46,63,207']);
  // Change COLOR on the RED3O page, come back: the next result uses it.
  await page.evaluate(() => window.QUILL.sidebar.showModule('red3o', { sequence: false }));
  await pick(page, 'color', '#10e080');
  await page.evaluate(() => window.QUILL.sidebar.showModule('impro', { sequence: false }));
  await page.waitForFunction(() => {
    const c = document.getElementById('ditherCanvas');
    const d = c.getContext('2d').getImageData(0, 0, 2, 1).data;
    return [d[0], d[4]].includes(16);
  });
  assert.deepEqual(await colours(), ['16,224,128', '245,166,35']);
  assert.deepEqual(page.errors, []);
});

test('exports: the DITHER PNG decodes to the working size under a descriptive name; the ASCII PNG renders the art', async () => {
  const page = await vazazPage();
  await load(page, png('Sunset Photo.png', 2400, 1350, (x, y) => [x % 256, y % 256, 90]));
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#dExportBtn')]);
  assert.equal(download.suggestedFilename(), 'sunset-photo-bayer8-duo2-block6-1920x1080.png');
  const out = PNG.sync.read(readFileSync(await download.path()));
  assert.deepEqual([out.width, out.height], [1920, 1080]);
  // Blocks of 6: every pixel of a block has its top-left pixel's colour.
  const at = (x, y) => out.data.readUInt32BE((y * out.width + x) * 4);
  for (const [x, y] of [[0, 0], [601, 421], [1919, 1079]]) assert.equal(at(x, y), at(x - (x % 6), y - (y % 6)));

  await page.click('.subtab[data-view="ascii"]');
  const [art] = await Promise.all([page.waitForEvent('download'), page.click('#aExportBtn')]);
  assert.match(art.suggestedFilename(), /^sunset-photo-ascii-classic-mono-100x34\.png$/);
  const ascii = PNG.sync.read(readFileSync(await art.path()));
  assert.ok(ascii.width > 100 * 5 && ascii.height > 34 * 9, `${ascii.width} × ${ascii.height}`);
  let lit = 0;
  for (let i = 0; i < ascii.data.length; i += 4) if (ascii.data[i] > 128) lit++;
  assert.ok(lit > 1000, 'characters are drawn');
  assert.deepEqual(page.errors, []);
});

test('ASCII: COPY puts exactly the text shown on the clipboard; source colours add no DOM nodes', async () => {
  const page = await vazazPage({ permissions: ['clipboard-read', 'clipboard-write'] });
  await load(page, png('ramp.png', 440, 240, (x) => [x % 256, 255 - (x % 256), 128]));
  await page.click('.subtab[data-view="ascii"]');
  await pick(page, 'aCols', 220);
  await page.evaluate(() => window.QUILL.vazaz.recomputeAscii());
  const shown = await page.evaluate(() => document.getElementById('asciiOut').textContent);
  assert.equal(shown.split('\n')[0].length, 220);
  await page.evaluate(() => navigator.clipboard.writeText('before'));
  await page.click('#aCopyBtn');
  assert.equal(await clipboardAfter(page, 'before'), shown);

  await page.click('#aColorMode + .qmsel .qmsel-btn');
  await page.click('#aColorMode + .qmsel .qmsel-opt[data-value="source"]');
  await page.waitForFunction(() => document.getElementById('asciiOut').classList.contains('src-colours'));
  const colour = await page.evaluate(() => {
    const el = document.getElementById('asciiOut');
    return [el.childNodes.length, el.firstChild.nodeType, getComputedStyle(el).backgroundImage.startsWith('url("blob:')];
  });
  assert.deepEqual(colour, [1, 3, true], 'one text node, colours from one background image');
  assert.deepEqual(page.errors, []);
});

test('HEX: a click samples the pixel under the pointer, the bars sample nothing; CAPTURED and CLEAR; EXTRACT on three colours gives those three', async () => {
  const page = await vazazPage({ permissions: ['clipboard-read', 'clipboard-write'] });
  // Three vertical bands in a square image: letterboxed left and right in the 16:9 zone.
  await load(page, png('bands.png', 300, 300, (x) => (x < 100 ? [255, 0, 0] : x < 200 ? [0, 255, 0] : [16, 32, 200])));
  await page.click('.subtab[data-view="hex"]');
  const box = await page.locator('#hexCanvas').boundingBox();
  const side = box.height; // the image shows as a square of the zone's height, centred
  const left = box.x + (box.width - side) / 2;
  await page.mouse.click(left + side * 0.5, box.y + side * 0.5);
  await page.mouse.click(left + side * 0.9, box.y + side * 0.2);
  await page.mouse.click(left - 5, box.y + side * 0.5); // on the bar
  await page.mouse.click(left + side * 0.1, box.y + side * 0.7);
  await page.mouse.click(left + side * 0.55, box.y + side * 0.6); // green again
  const s = await page.evaluate(() => ({
    hex: document.getElementById('hexSampleHex').textContent,
    rgb: document.getElementById('hexSampleRgb').textContent,
    chip: getComputedStyle(document.getElementById('hexSampleChip')).backgroundColor,
    captured: [...document.querySelectorAll('#hexCaptured .swatch')].map((el) => el.querySelector('.lbl').textContent),
  }));
  assert.deepEqual(s, { hex: '#00FF00', rgb: 'rgb(0,255,0)', chip: 'rgb(0, 255, 0)', captured: ['#00FF00', '#FF0000', '#1020C8'] });
  await page.evaluate(() => navigator.clipboard.writeText('before'));
  await page.click('#hexCopyBtn');
  assert.equal(await clipboardAfter(page, 'before'), '#00FF00');

  await page.click('#hexGenBtn');
  await page.waitForFunction(() => document.querySelectorAll('#hexPalette .swatch').length > 0);
  const palette = await page.evaluate(() => [...document.querySelectorAll('#hexPalette .swatch .lbl')].map((l) => l.textContent).sort());
  assert.deepEqual(palette, ['#00FF00', '#1020C8', '#FF0000']);
  const lastHex = await page.evaluate(() => document.querySelector('#hexPalette .swatch:last-child').dataset.hex);
  await page.click('#hexPalette .swatch:last-child');
  assert.equal(await clipboardAfter(page, '#00FF00'), lastHex, 'a swatch click copies its hex');

  // Only CLEAR empties CAPTURED: a new image and a new palette do not.
  await load(page, flat('white.png', 40, 30, [255, 255, 255]));
  await page.click('#hexGenBtn');
  await page.waitForFunction(() => document.querySelectorAll('#hexPalette .swatch').length === 1);
  assert.equal(await page.evaluate(() => document.querySelector('#hexPalette .lbl').textContent), '#FFFFFF');
  assert.equal(await page.locator('#hexCaptured .swatch').count(), 3);
  await page.click('#hexClearBtn');
  assert.equal(await page.locator('#hexCaptured .swatch').count(), 0);
  assert.deepEqual(page.errors, []);
});

// A calibration image: 16 × 12 cells of 20 px, each its own colour (red and green name the cell).
const GRID = { cols: 16, rows: 12, cell: 20 };
const cellColour = (col, row) => [col * 16 + 8, row * 20 + 10, 96];
/** The cell a sampled "#RRGGBB" belongs to, as "(col,row)", or the text itself when no cell has it. */
function cellOf(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const col = (r - 8) / 16, row = (g - 10) / 20;
  return b === 96 && Number.isInteger(col) && Number.isInteger(row) ? `(${col},${row})` : hex;
}

test('HEX: a click at the centre of every cell of a calibration grid samples that cell', async () => {
  const page = await vazazPage();
  const { cols, rows, cell } = GRID;
  await load(page, png('grid.png', cols * cell, rows * cell, (x, y) => cellColour(Math.floor(x / cell), Math.floor(y / cell))));
  await page.click('.subtab[data-view="hex"]');
  // The canvas's box on the screen, and the image fitted whole and centred in it.
  const box = await page.locator('#hexCanvas').boundingBox();
  const scale = Math.min(box.width / (cols * cell), box.height / (rows * cell));
  const left = box.x + (box.width - cols * cell * scale) / 2;
  const top = box.y + (box.height - rows * cell * scale) / 2;
  // What each click on the canvas sampled, read after the page's own handler, so the clicks
  // need no round trip each.
  await page.evaluate(() => {
    window.sampled = [];
    const canvas = document.getElementById('hexCanvas');
    canvas.addEventListener('click', (e) => window.sampled.push([e.clientX, e.clientY, document.getElementById('hexSampleHex').textContent]));
  });
  const aims = [];
  for (let row = 0; row < rows; row++) {
    for (let col = 0; col < cols; col++) {
      const aim = { cell: `(${col},${row})`, x: left + (col + 0.5) * cell * scale, y: top + (row + 0.5) * cell * scale };
      aims.push(aim);
      await page.mouse.click(aim.x, aim.y);
    }
  }
  const sampled = await page.evaluate(() => window.sampled);
  assert.equal(sampled.length, aims.length, 'every click landed on the canvas');
  // Each click is the one aimed nearest to where it landed (engines may round the point).
  const wrong = [];
  for (const [x, y, hex] of sampled) {
    const aim = aims.reduce((best, a) => (Math.hypot(a.x - x, a.y - y) < Math.hypot(best.x - x, best.y - y) ? a : best));
    if (cellOf(hex) !== aim.cell) wrong.push(`${aim.cell} → ${cellOf(hex)}`);
  }
  assert.deepEqual(wrong, []);
  assert.deepEqual(page.errors, []);
});

test('loading: drop lights the zone and loads; paste loads; a bad file keeps the image and says why; a second image replaces the first everywhere, TARGET too', async () => {
  const page = await vazazPage();
  // A drag that passes over the zone without dropping lights it only while it is there.
  const drag = (type, files = []) => page.evaluate(async ([type, files]) => {
    const dt = new DataTransfer();
    for (const f of files) dt.items.add(new File([Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0))], f.name, { type: f.type }));
    document.getElementById('vazazDrop').dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    return document.getElementById('vazazDrop').classList.contains('dragover');
  }, [type, files]);
  assert.equal(await drag('dragenter'), true);
  assert.equal(await drag('dragover'), true);
  assert.equal(await drag('dragleave'), false);

  const red = flat('first.png', 320, 180, [220, 30, 30]);
  await drag('dragenter');
  assert.equal(await drag('drop', [{ name: red.name, type: red.mimeType, b64: red.buffer.toString('base64') }]), false);
  await page.waitForFunction(() => window.QUILL.vazaz.state().ascii);
  const first = await page.evaluate(() => ({ state: window.QUILL.vazaz.state(), zone: document.getElementById('vazazDrop').className }));
  assert.equal(first.state.image.name, 'first.png');
  assert.match(first.zone, /has-image/);

  // Errors: the current image stays, every readout says what went wrong.
  const bad = [
    [{ name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') }, 'NOT AN IMAGE'],
    [{ name: 'empty.png', mimeType: 'image/png', buffer: Buffer.alloc(0) }, 'EMPTY FILE'],
    [{ name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('89504e470d0a1a0a0000000d49484452deadbeef', 'hex') }, 'CANNOT DECODE'],
  ];
  for (const [file, reason] of bad) {
    await page.setInputFiles('#vazazFile', file);
    await page.waitForFunction((r) => document.getElementById('dReadout').textContent.includes(r), reason);
    const s = await page.evaluate(() => ({ image: window.QUILL.vazaz.state().image.name, readouts: ['d', 'a', 'h'].map((p) => document.getElementById(`${p}Readout`).textContent) }));
    assert.equal(s.image, 'first.png', file.name);
    for (const text of s.readouts) assert.equal(text, `ERROR: ${reason}: ${file.name} — KEPT THE CURRENT IMAGE`);
  }

  // TARGET is built from the shared image and names it.
  await showPage(page, 'red3o');
  await page.click('label[for="srcTarget"]');
  await page.waitForFunction(() => document.getElementById('tgStatus').textContent.startsWith('FIRST.PNG'));
  const targetBefore = await page.evaluate(() => window.QUILL.red3o.stats().triangles);
  assert.ok(targetBefore > 0);

  // Paste, while VAZAZ shows, of a differently shaped image: every view and TARGET follow.
  await page.evaluate(() => window.QUILL.sidebar.showModule('impro', { sequence: false }));
  const blue = flat('second.png', 200, 400, [20, 40, 230]);
  await page.evaluate(async ({ b64, name }) => {
    const dt = new DataTransfer();
    dt.items.add(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type: 'image/png' }));
    document.dispatchEvent(new ClipboardEvent('paste', { bubbles: true, cancelable: true, clipboardData: dt }));
  }, { b64: blue.buffer.toString('base64'), name: blue.name });
  await page.waitForFunction(() => window.QUILL.vazaz.state().image?.name === 'second.png' && window.QUILL.vazaz.state().ascii);
  const second = await page.evaluate(() => {
    const hex = document.getElementById('hexCanvas');
    const d = hex.getContext('2d').getImageData(hex.width >> 1, hex.height >> 1, 1, 1).data;
    return { state: window.QUILL.vazaz.state(), hexPixel: [d[0], d[1], d[2]], hexSize: [hex.width, hex.height], ascii: document.getElementById('asciiOut').textContent };
  });
  assert.deepEqual(second.state.image, { name: 'second.png', width: 200, height: 400, sourceWidth: 200, sourceHeight: 400, serial: 2, decodedOn: 'worker' });
  assert.deepEqual([second.hexSize, second.hexPixel], [[200, 400], [20, 40, 230]]);
  assert.deepEqual([second.state.dither.width, second.state.dither.height], [34, 67]);
  assert.equal(second.state.ascii.rows, Math.round(100 * 2 * 0.6));
  assert.deepEqual([...new Set((await ditherPixels(page)).flat().map((p) => p.join(',')))].length > 0, true);
  await page.evaluate(() => window.QUILL.sidebar.showModule('red3o', { sequence: false }));
  await page.waitForFunction(() => document.getElementById('tgStatus').textContent.startsWith('SECOND.PNG'));
  assert.match(await page.evaluate(() => document.getElementById('tgStatus').textContent), /^SECOND\.PNG — 36×72 GRID · [\d,]+ RETURNS$/);
  assert.deepEqual(page.errors, []);
});

/** An APP1 EXIF body whose first directory holds only the orientation tag (Intel byte order). */
function exifOrientation(orientation) {
  const tiff = [0x49, 0x49, 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0];
  return [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
}

test('a JPEG photograph: ASCII has the full picture\'s grid in the source\'s colours; one stored turned (EXIF) is shown turned in every view, ASCII too; the JPEG decoder is readied when the page comes up', async () => {
  const page = await vazazPage();
  // Every round of the warm-up decoded the platform's own JPEG without an error, with the
  // decoder's WebAssembly loops.
  await page.waitForFunction(() => window.QUILL.vazaz.warmRounds !== null);
  assert.deepEqual(await page.evaluate(() => [window.QUILL.vazaz.warmRounds, window.QUILL.vazaz.wasmKernel]), [24, true]);
  await pick(page, 'aCols', 220);
  await pick(page, 'aColorMode', 'source');
  const out = await page.evaluate(async (exif) => {
    const canvas = new OffscreenCanvas(1920, 1080);
    const ctx = canvas.getContext('2d');
    const ramp = ctx.createLinearGradient(0, 0, 1920, 0);
    ramp.addColorStop(0, '#000');
    ramp.addColorStop(1, '#fff');
    ctx.fillStyle = ramp;
    ctx.fillRect(0, 0, 1920, 1080);
    ctx.fillStyle = '#c33';
    ctx.fillRect(0, 0, 1920, 300); // a red band along the stored top edge
    const jpeg = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 })).arrayBuffer());
    // The same picture marked "turn 90° clockwise to show": shown 1080 wide, 1920 high, the band on the right.
    const turned = new Uint8Array(jpeg.length + exif.length + 4);
    turned.set(jpeg.subarray(0, 2));
    turned.set([0xff, 0xe1, (exif.length + 2) >> 8, (exif.length + 2) & 255], 2);
    turned.set(exif, 6);
    turned.set(jpeg.subarray(2), 6 + exif.length);
    const result = {};
    for (const [name, bytes] of [['photo.jpg', jpeg], ['turned.jpg', turned]]) {
      const loaded = await window.QUILL.vazaz.loadFile(new File([bytes], name, { type: 'image/jpeg' }));
      const lines = document.getElementById('asciiOut').textContent.split('\n');
      // The colour layer under the text: one pixel per cell. Its top-left cell is in the red band.
      // It comes a moment after the text: waited for as the style that sets it.
      const art = document.getElementById('asciiOut');
      const layerUrl = () => /url\("(.*)"\)/.exec(art.style.backgroundImage)?.[1];
      const url = layerUrl() || await new Promise((resolve) => {
        const seen = new MutationObserver(() => { if (layerUrl()) { seen.disconnect(); resolve(layerUrl()); } });
        seen.observe(art, { attributes: true, attributeFilter: ['style'] });
        setTimeout(() => { seen.disconnect(); resolve(null); }, 5000);
      });
      let topLeft = null;
      if (url) {
        const layer = await createImageBitmap(await (await fetch(url)).blob());
        const ctx = new OffscreenCanvas(layer.width, layer.height).getContext('2d');
        ctx.drawImage(layer, 0, 0);
        topLeft = [...ctx.getImageData(0, 0, 1, 1).data.subarray(0, 3)];
      }
      result[name] = { loaded, ascii: window.QUILL.vazaz.state().ascii, lines: lines.length, width: lines[0].length, lastColumn: lines.map((l) => l.at(-1)).join(''), topLeft };
    }
    return result;
  }, exifOrientation(6));
  const photo = out['photo.jpg'];
  assert.deepEqual(photo.loaded, { ok: true, width: 1920, height: 1080 });
  assert.deepEqual([photo.ascii.cols, photo.ascii.rows, photo.lines, photo.width], [220, 74, 74, 220]);
  // Read from the reduced decode, in the right channel order: #cc3333 stays red, not blue.
  assert.equal(photo.ascii.reduced, true);
  const [r, g, b] = photo.topLeft;
  assert.ok(Math.abs(r - 0xcc) <= 12 && Math.abs(g - 0x33) <= 12 && Math.abs(b - 0x33) <= 12, `top-left cell ${photo.topLeft}`);

  const turned = out['turned.jpg'];
  assert.deepEqual(turned.loaded, { ok: true, width: 1080, height: 1920 });
  const rows = Math.round((220 * 1920 * 0.6) / 1080);
  assert.deepEqual([turned.ascii.cols, turned.ascii.rows, turned.lines, turned.width, turned.ascii.reduced], [220, rows, rows, 220, false]);
  // The band is the right-hand edge now, top to bottom: darker than the white it replaces.
  assert.ok(!turned.lastColumn.includes('@'), turned.lastColumn);
  assert.deepEqual(page.errors, []);
});

/** An init script: the types of the worker's answers, each once the page has taken it, in window.workerAnswers. */
function recordWorkerAnswers() {
  window.workerAnswers = [];
  const PageWorker = window.Worker;
  window.Worker = class extends PageWorker {
    constructor(...args) {
      super(...args);
      // Heard before the page's own handler: noted a turn later, once the page has done with it.
      this.addEventListener('message', (e) => setTimeout(() => window.workerAnswers.push(e.data.type), 0));
    }
  };
}

/**
 * Makes JPEGs in the page from one the platform encodes (640 × 480, 4:2:0 where it encodes so),
 * as window.hostileJpegs: name → bytes. Segments are found by walking the markers.
 */
const makeHostileJpegs = (page) => page.evaluate(async () => {
  const canvas = new OffscreenCanvas(640, 480);
  const ctx = canvas.getContext('2d');
  const ramp = ctx.createLinearGradient(0, 0, 640, 480);
  ramp.addColorStop(0, '#1a4');
  ramp.addColorStop(1, '#fd2');
  ctx.fillStyle = ramp;
  ctx.fillRect(0, 0, 640, 480);
  const good = new Uint8Array(await (await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.9 })).arrayBuffer());
  const segments = (bytes) => {
    const out = [];
    for (let p = 2; p + 4 <= bytes.length && bytes[p + 1] !== 0xda; p += 2 + ((bytes[p + 2] << 8) | bytes[p + 3])) out.push({ marker: bytes[p + 1], at: p, end: p + 2 + ((bytes[p + 2] << 8) | bytes[p + 3]) });
    return out;
  };
  const without = (bytes, marker) => {
    const keep = [];
    let from = 0;
    for (const s of segments(bytes).filter((g) => g.marker === marker)) { keep.push(bytes.subarray(from, s.at)); from = s.end; }
    keep.push(bytes.subarray(from));
    return new Uint8Array(keep.reduce((a, b) => [...a, ...b], []));
  };
  const patched = (marker, offset, values) => {
    const bytes = good.slice();
    bytes.set(values, segments(bytes).find((s) => s.marker === marker).at + offset);
    return bytes;
  };
  const sos = segments(good).at(-1).end;
  const scanStart = sos + 2 + ((good[sos + 2] << 8) | good[sos + 3]);
  window.hostileJpegs = {
    'no_dqt.jpg': without(good, 0xdb),
    // The first table's counts: two codes of one bit and two of two, more than two bits can hold.
    'bogus_dht.jpg': patched(0xc4, 5, [2, 2]),
    'sampling_5x2.jpg': patched(0xc0, 11, [0x52]),
    'cut_before_data.jpg': good.slice(0, scanStart),
    // A frame header claiming 65,535 × 1,500: the reduced decode gives 100 × 1 art of it.
    'wide_sof.jpg': patched(0xc0, 5, [1500 >> 8, 1500 & 255, 0xff, 0xff]),
  };
  return Object.keys(window.hostileJpegs);
});

/** A page with base.png loaded and the hostile JPEGs made; `views()` what every view and TARGET hold. */
async function hostilePage() {
  const page = await vazazPage({ init: recordWorkerAnswers });
  await load(page, flat('base.png', 320, 180, [220, 30, 30]));
  await page.waitForFunction(() => window.QUILL.red3o);
  const views = () => page.evaluate(() => {
    const hex = document.getElementById('hexCanvas');
    const d = hex.getContext('2d').getImageData(hex.width >> 1, hex.height >> 1, 1, 1).data;
    const s = window.QUILL.vazaz.state();
    return {
      image: s.image, dither: s.dither, ascii: s.ascii, art: document.getElementById('asciiOut').textContent,
      hex: [hex.width, hex.height, d[0], d[1], d[2]], target: window.QUILL.red3o.getSharedImage() === window.baseImage,
    };
  });
  await page.evaluate(() => { window.baseImage = window.QUILL.red3o.getSharedImage(); });
  const before = await views();
  assert.equal(before.target, true);
  await makeHostileJpegs(page);
  const loadJpeg = (name) => page.evaluate(async (n) => {
    const result = await window.QUILL.vazaz.loadFile(new File([window.hostileJpegs[n]], n, { type: 'image/jpeg' }));
    return { result, readouts: ['d', 'a', 'h'].map((p) => document.getElementById(`${p}Readout`).textContent) };
  }, name);
  return { page, views, before, loadJpeg };
}

test('a JPEG with no picture in it is refused and changes no view, TARGET included: no tables, bogus tables, sampling too large, cut before its data', async () => {
  const { page, views, before, loadJpeg } = await hostilePage();
  for (const name of ['no_dqt.jpg', 'bogus_dht.jpg', 'sampling_5x2.jpg', 'cut_before_data.jpg']) {
    const { result, readouts } = await loadJpeg(name);
    assert.deepEqual(result, { ok: false, error: 'CANNOT DECODE' }, name);
    assert.deepEqual(readouts, Array(3).fill(`ERROR: CANNOT DECODE: ${name} — KEPT THE CURRENT IMAGE`), name);
    assert.deepEqual(await views(), before, name);
  }
  assert.deepEqual(page.errors, []);
});

test('a load refused after the worker has begun its reduced decode changes no view: ASCII keeps the current image\'s art', async () => {
  const { page, views, before, loadJpeg } = await hostilePage();
  // Refused by the platform while the worker decodes it at a reduced scale: once that has
  // answered, ASCII still shows the current image's art, on show or not.
  const answered = await page.evaluate(() => window.workerAnswers.filter((t) => t === 'analyse').length);
  const wide = await loadJpeg('wide_sof.jpg');
  assert.equal(wide.result.ok, false);
  assert.match(wide.readouts[0], /: wide_sof\.jpg — KEPT THE CURRENT IMAGE$/);
  await page.waitForFunction((n) => window.workerAnswers.filter((t) => t === 'analyse').length > n, answered);
  assert.deepEqual(await views(), before);
  await page.click('.subtab[data-view="ascii"]');
  assert.equal(await page.locator('#asciiOut').innerText(), before.art);
  assert.deepEqual(page.errors, []);
});

test('EXTRACT pressed while an image loads runs on the image that arrives; pressed while a load fails, says it did not run', async () => {
  const page = await vazazPage();
  await load(page, flat('base.png', 320, 180, [220, 30, 30]));
  await page.click('.subtab[data-view="hex"]');
  const bands = png('bands.png', 300, 200, (x) => (x < 100 ? [255, 0, 0] : x < 200 ? [0, 255, 0] : [16, 32, 200]));
  const pressDuring = (file) => page.evaluate(async ({ b64, name, type }) => {
    const loading = window.QUILL.vazaz.loadFile(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], name, { type }));
    document.getElementById('hexGenBtn').click();
    return (await loading).ok;
  }, { b64: file.buffer.toString('base64'), name: file.name, type: file.mimeType });
  assert.equal(await pressDuring(bands), true);
  await page.waitForFunction(() => document.getElementById('hReadout').textContent.startsWith('PALETTE'));
  const palette = await page.evaluate(() => ({
    hexes: [...document.querySelectorAll('#hexPalette .swatch .lbl')].map((l) => l.textContent).sort(),
    readout: document.getElementById('hReadout').textContent,
  }));
  assert.deepEqual(palette, { hexes: ['#00FF00', '#1020C8', '#FF0000'], readout: 'PALETTE: 3 COLOURS (THE IMAGE HAS ONLY 3) — CLICK TO SAMPLE' });

  const broken = { name: 'broken.png', mimeType: 'image/png', buffer: Buffer.from('89504e470d0a1a0a0000000d49484452deadbeef', 'hex') };
  assert.equal(await pressDuring(broken), false);
  await page.waitForFunction(() => document.getElementById('hReadout').textContent.endsWith('NOT RUN'));
  assert.equal(await page.evaluate(() => document.getElementById('hReadout').textContent), 'ERROR: CANNOT DECODE: broken.png — KEPT THE CURRENT IMAGE — EXTRACT NOT RUN');
  assert.equal(await page.locator('#hexPalette .swatch').count(), 3);
  assert.deepEqual(page.errors, []);
});

test('a custom ramp is walked by grapheme: joined emoji, flags and accents stay whole, lone surrogates never reach the art', async () => {
  const page = await vazazPage();
  await load(page, png('ramp.png', 400, 200, (x) => [Math.round((x / 399) * 255), Math.round((x / 399) * 255), Math.round((x / 399) * 255)]));
  await page.click('.subtab[data-view="ascii"]');
  await pick(page, 'aRamp', 'custom');
  // Darkest to brightest: a space, a lone high surrogate, a woman scientist (three code points
  // joined), a flag (two), a lone low surrogate, an e with its accent written apart.
  await page.evaluate(() => {
    const el = document.getElementById('aCustomRamp');
    el.value = ' \ud800\u{1F469}\u200d\u{1F52C}\u{1F1EB}\u{1F1F7}\udc00e\u0301';
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await page.waitForFunction(() => document.getElementById('asciiOut').textContent.includes('\u{1F1EB}'));
  const art = await page.evaluate(() => {
    const text = document.getElementById('asciiOut').textContent;
    const lone = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/.test(text);
    // Each whole character taken out: no part of one may be left.
    const rest = text.replaceAll('\u{1F469}\u200d\u{1F52C}', '').replaceAll('\u{1F1EB}\u{1F1F7}', '').replaceAll('e\u0301', '');
    const s = window.QUILL.vazaz.state();
    return { lone, rest: [...new Set(rest)].sort().join(''), cols: s.ascii.cols, firstRow: text.split('\n')[0].replaceAll('\u{1F469}\u200d\u{1F52C}', 'W').replaceAll('\u{1F1EB}\u{1F1F7}', 'F').replaceAll('e\u0301', 'E') };
  });
  assert.equal(art.lone, false);
  assert.equal(art.rest, '\n ');
  // One character a cell, across the whole ramp from dark to bright.
  assert.equal(art.firstRow.length, art.cols);
  assert.match(art.firstRow, /^ +W+F+E+$/);
  assert.deepEqual(page.errors, []);
});

test('TARGET: a fully transparent image gives no returns at NOISE FLOOR 0, an opaque black one a full grid', async () => {
  const page = await vazazPage();
  const clear = new PNG({ width: 160, height: 90 }); // all zeros: transparent black
  for (const [file, returns] of [
    [{ name: 'clear.png', mimeType: 'image/png', buffer: PNG.sync.write(clear) }, '0'],
    [flat('black.png', 160, 90, [0, 0, 0]), (72 * 41).toLocaleString('en-US')],
  ]) {
    await page.evaluate(() => window.QUILL.sidebar.showModule('impro', { sequence: false }));
    await load(page, file);
    // Both black in every view: the console's surface shows through the transparent one.
    assert.deepEqual(await page.evaluate(() => {
      const hex = document.getElementById('hexCanvas');
      return [...hex.getContext('2d').getImageData(80, 45, 1, 1).data];
    }), [0, 0, 0, 255], file.name);
    await showPage(page, 'red3o');
    await page.click('label[for="srcTarget"]');
    assert.equal(await page.inputValue('#tgFloor'), '0');
    await page.waitForFunction((n) => document.getElementById('tgStatus').textContent.startsWith(n.toUpperCase()), file.name);
    assert.equal(await page.evaluate(() => document.getElementById('tgStatus').textContent), `${file.name.toUpperCase()} — 72×41 GRID · ${returns} RETURNS`);
  }
  assert.deepEqual(page.errors, []);
});
