// The control kit on a small fixture inside the shown module page: reveal, the custom select
// over its native select, buttons.
import { test, before, after, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';

const ZOOM = 1.28;
const FIXTURE = `
<div class="mrow" id="row1">
  <div class="box" id="b1"><div class="bhd">CHOICE</div>
    <label class="f">LETTER <b id="letterLabel">A</b></label>
    <select id="letter">${Array.from({ length: 20 }, (_, i) => `<option value="v${i}"${i === 0 ? ' selected' : ''}>${String.fromCharCode(65 + i)}</option>`).join('')}</select>
  </div>
  <div class="box" id="b2"><div class="bhd">SECOND</div>
    <select id="mode"><option value="a">ALPHA</option><option value="b" selected>BETA</option></select>
  </div>
  <div class="box" id="b3"><div class="bhd">THIRD</div></div>
</div>
<div class="mrow" id="row2">
  <div class="box" id="b4"><div class="bhd">BELOW</div>
    <div class="btn-row"><button class="qm-btn full" id="go">► GO</button><button class="qm-btn full" id="stop">✕</button></div>
    <button class="qm-btn" id="off" disabled>OFF</button>
  </div>
</div>`;

let browser, page;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });
beforeEach(async () => {
  page = await openPage(browser);
  await hideGate(page);
  await page.evaluate((html) => {
    const host = document.querySelector('.modpage[data-mod="red3o"]');
    host.innerHTML = html;
    window.QUILL.kit.enhanceSelects(host);
    window.changes = [];
    for (const id of ['letter', 'mode']) document.getElementById(id).addEventListener('change', (e) => window.changes.push(`${id}=${e.target.value}`));
  }, FIXTURE);
});
afterEach(async () => { await page.close(); });

// Boxes in viewport pixels, as the pointer sees them: the fixture sits under the console's zoom,
// where engines disagree on getBoundingClientRect.
const rect = (sel) => page.locator(sel).evaluate((el) => { const r = window.QUILL.geometry.viewportRect(el); return { x: r.x, y: r.y, w: r.width, h: r.height }; });
const reveal = () => page.evaluate(() => window.QUILL.kit.revealBoxes(document.querySelector('.modpage[data-mod="red3o"]')));

test('an unrevealed box is invisible yet holds its place; revealing moves nothing', async () => {
  const before = await Promise.all(['#b1', '#b2', '#b3', '#b4'].map(rect));
  assert.equal(await page.locator('#b2').evaluate((el) => getComputedStyle(el).opacity), '0');
  await reveal();
  const after = await Promise.all(['#b1', '#b2', '#b3', '#b4'].map(rect));
  // The reveal only lifts each box out of its 6px offset; the layout itself stays put.
  before.forEach((b, i) => { assert.equal(after[i].x, b.x); assert.equal(after[i].w, b.w); assert.ok(Math.abs(b.y - after[i].y - 6 * ZOOM) < 0.1); });
  assert.deepEqual(await page.$$eval('.modpage[data-mod="red3o"] .box', (els) => els.map((e) => getComputedStyle(e).opacity)), ['1', '1', '1', '1']);
});

test('every select on the fixture page gets a custom control and stays the value holder', async () => {
  const state = await page.evaluate(() => Array.from(document.querySelectorAll('.modpage[data-mod="red3o"] select')).map((s) => ({
    native: s.classList.contains('qmsel-native'), shown: getComputedStyle(s).display !== 'none',
    text: s.nextElementSibling.querySelector('.qmsel-val').textContent,
    options: s.nextElementSibling.querySelectorAll('.qmsel-opt').length,
    sel: Array.from(s.nextElementSibling.querySelectorAll('.qmsel-opt.sel')).map((o) => o.dataset.value),
  })));
  assert.deepEqual(state, [
    { native: true, shown: false, text: 'A', options: 20, sel: ['v0'] },
    { native: true, shown: false, text: 'BETA', options: 2, sel: ['b'] },
  ]);
});

test('an open list paints over the box below and takes its clicks; choosing fires change', async () => {
  await reveal();
  await page.click('#b1 .qmsel-btn');
  assert.equal(await page.locator('#b1').evaluate((el) => el.classList.contains('zlift')), true);
  assert.equal(await page.locator('#b1 .qmsel').evaluate((el) => el.classList.contains('open')), true);

  const list = await rect('#b1 .qmsel-list');
  const control = await rect('#b1 .qmsel');
  const below = await rect('#b4');
  assert.ok(Math.abs(list.w - control.w) < 0.01, 'list exactly as wide as its control');
  assert.ok(Math.abs(list.h - 170 * ZOOM) < 0.5, `list capped at 170px: ${list.h / ZOOM}`);
  assert.ok(await page.locator('#b1 .qmsel-list').evaluate((el) => el.scrollHeight > el.clientHeight), 'a long list scrolls');
  assert.ok(list.y + list.h > below.y + 10, 'the list reaches into the box below');

  // Click a point of the list that lies over the next row's box.
  const x = list.x + list.w / 2;
  const y = below.y + below.h / 2;
  const target = await page.evaluate(([px, py]) => document.elementFromPoint(px, py).className, [x, y]);
  assert.equal(target, 'qmsel-opt', 'the point over the next box belongs to the list');
  const chosen = await page.evaluate(([px, py]) => document.elementFromPoint(px, py).dataset.value, [x, y]);
  await page.mouse.click(x, y);
  const after = await page.evaluate(() => ({
    value: document.getElementById('letter').value,
    open: document.querySelector('#b1 .qmsel').classList.contains('open'),
    zlift: document.getElementById('b1').classList.contains('zlift'),
    sel: Array.from(document.querySelectorAll('#b1 .qmsel-opt.sel')).map((o) => o.dataset.value),
    changes: window.changes,
  }));
  assert.deepEqual(after, { value: chosen, open: false, zlift: false, sel: [chosen], changes: [`letter=${chosen}`] });
});

test('the option under the pointer is inverted while the list is open', async () => {
  await page.click('#b2 .qmsel-btn');
  const opt = page.locator('#b2 .qmsel-opt[data-value="a"]');
  await opt.hover();
  const colours = await opt.evaluate((el) => [getComputedStyle(el).backgroundColor, getComputedStyle(el).color]);
  assert.deepEqual(colours, ['rgb(238, 241, 255)', 'rgb(0, 0, 0)']);
});

test('Escape, a click elsewhere and opening another list each close an open list', async () => {
  const openCount = () => page.evaluate(() => document.querySelectorAll('.qmsel.open').length);
  await page.click('#b1 .qmsel-btn');
  await page.keyboard.press('Escape');
  assert.equal(await openCount(), 0);

  await page.click('#b1 .qmsel-btn');
  await page.mouse.click(5, 5);
  assert.equal(await openCount(), 0);

  await page.click('#b1 .qmsel-btn');
  await page.click('#b2 .qmsel-btn');
  assert.deepEqual(await page.evaluate(() => Array.from(document.querySelectorAll('.qmsel.open, .box.zlift')).map((e) => e.closest('.box').id)), ['b2', 'b2']);
  assert.deepEqual(await page.evaluate(() => window.changes), [], 'closing without a choice changes nothing');
});

test('arrow keys move through an open list and Enter chooses', async () => {
  await page.click('#b1 .qmsel-btn');
  for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp']) await page.keyboard.press(key);
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.getElementById('letter').value), 'v2');
  assert.equal(await page.locator('#b1 .qmsel-val').textContent(), 'C');
  assert.deepEqual(await page.evaluate(() => window.changes), ['letter=v2']);
});

test('two full buttons share their row equally, 6px apart', async () => {
  const [go, stop] = await Promise.all([rect('#go'), rect('#stop')]);
  assert.ok(Math.abs(go.w - stop.w) < 0.05, `${go.w} vs ${stop.w}`);
  assert.ok(Math.abs(stop.x - (go.x + go.w) - 6 * ZOOM) < 0.05);
});

test('a disabled button shows at 30% with the default cursor and still inverts on hover', async () => {
  await reveal();
  const off = page.locator('#off');
  const idle = await off.evaluate((el) => ({ opacity: getComputedStyle(el).opacity, cursor: getComputedStyle(el).cursor }));
  assert.deepEqual(idle, { opacity: '0.3', cursor: 'default' });
  const r = await rect('#off');
  await page.mouse.move(r.x + r.w / 2, r.y + r.h / 2);
  assert.equal(await off.evaluate((el) => getComputedStyle(el).backgroundColor), 'rgb(238, 241, 255)');
});

test('the copy glyph ⧉ has a face of the page\'s own in the font stack, used for nothing else', async () => {
  const r = await page.evaluate(async () => {
    const stack = getComputedStyle(document.getElementById('go')).fontFamily;
    const faces = await document.fonts.load('9px "Quill Symbols"', '⧉');
    const others = await document.fonts.load('9px "Quill Symbols"', 'COPY');
    return { stack, faces: faces.map((f) => f.family.replace(/"/g, '')), others: others.length };
  });
  assert.match(r.stack, /Quill Symbols/);
  assert.deepEqual(r.faces, ['Quill Symbols']);
  assert.equal(r.others, 0, 'the face is limited to its one character');
});
