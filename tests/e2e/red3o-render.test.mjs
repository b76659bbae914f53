// RED3O's render job in Chromium: RENDER → frames → shared stage → GIF on
// workers → thumbnail and download link. Every GIF is checked by decoding it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import omggif from 'omggif';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';
import { untilWorkers } from './lib/workers.mjs';

const COLOR = 0x2e3fcf;
const BG = 0xf5a623;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function freshPage() {
  const page = await openPage(browser, { width: 1600, height: 900 });
  await hideGate(page);
  await page.waitForFunction(() => window.QUILL && window.QUILL.render && window.QUILL.red3o, null, { timeout: 30000 });
  return page;
}

/** Sets controls the way the page's own controls would report a change. */
async function setControls(page, values) {
  await page.evaluate((values) => {
    for (const [id, value] of Object.entries(values)) {
      const el = document.getElementById(id);
      el.value = value;
      el.dispatchEvent(new Event('input', { bubbles: true }));
      el.dispatchEvent(new Event('change', { bubbles: true }));
      if (el.tagName === 'SELECT') window.QUILL.kit.refreshSelect?.(el);
    }
  }, values);
}

const readout = (page) => page.textContent('#gifReadout');

async function waitForEnd(page) {
  await page.waitForFunction(() => /^(DONE|ERROR|STOPPED)/.test(document.getElementById('gifReadout').textContent), null, { timeout: 180000 });
  return readout(page);
}

/**
 * The page's encoder workers, and how many of them sit idle in its pool. A
 * finished job hands its workers back to the pool; ✕ ends them.
 */
async function encoderWorkers(page) {
  const pool = await page.evaluate(() => ({ idle: window.QuillGif.pool.idleCount, started: window.QuillGif.pool.started }));
  return { ...pool, running: page.workers() };
}

/** Waits until every encoder worker is gone. */
async function waitNoWorkers(page) {
  await untilWorkers(page, () => page.workers().length === 0, { timeout: 5000 });
  return page.workers().length;
}

/** The finished GIF as the download link offers it, decoded. */
async function downloadedGif(page) {
  const { name, base64 } = await page.evaluate(async () => {
    const link = document.querySelector('#result a.dl');
    const blob = await (await fetch(link.href)).blob();
    const url = await new Promise((resolve) => { const r = new FileReader(); r.onload = () => resolve(r.result); r.readAsDataURL(blob); });
    return { name: link.download, base64: url.slice(url.indexOf(',') + 1) };
  });
  const bytes = new Uint8Array(Buffer.from(base64, 'base64'));
  const reader = new omggif.GifReader(bytes);
  const frames = [];
  for (let i = 0; i < reader.numFrames(); i++) {
    const pixels = new Uint8Array(reader.width * reader.height * 4);
    reader.decodeAndBlitFrameRGBA(i, pixels);
    frames.push({ info: reader.frameInfo(i), pixels });
  }
  return { name, bytes, reader, frames };
}

function opaqueColours(pixels) {
  const set = new Set();
  for (let j = 0; j < pixels.length; j += 4) if (pixels[j + 3]) set.add((pixels[j] << 16) | (pixels[j + 1] << 8) | pixels[j + 2]);
  return set;
}

async function thumbnail(page) {
  return page.evaluate(() => {
    const img = document.querySelector('#result img.render-thumb');
    const style = getComputedStyle(img);
    const box = img.closest('.box') || img.parentElement;
    return {
      height: img.offsetHeight, width: img.offsetWidth, boxWidth: box.clientWidth,
      border: { width: parseFloat(style.borderTopWidth), style: style.borderTopStyle, colour: style.borderTopColor },
      loaded: img.complete && img.naturalWidth > 0, naturalWidth: img.naturalWidth, naturalHeight: img.naturalHeight,
    };
  });
}

test('a default render: 24 looping frames of 480 × 480 in exactly COLOR and BG, thumbnail and named link', async () => {
  const page = await freshPage();
  assert.equal(await readout(page), 'IDLE');
  await page.click('#renderBtn');
  const busy = await page.evaluate(() => ({
    lamp: document.getElementById('gifLamp').className,
    stopShown: !document.getElementById('stopBtn').classList.contains('hidden'),
    renderHeld: document.getElementById('renderBtn').disabled,
  }));
  assert.match(busy.lamp, /\bbusy\b/);
  assert.ok(busy.stopShown, '✕ is shown while rendering');
  assert.ok(busy.renderHeld, 'RENDER waits while a job runs');
  await page.waitForFunction(() => /^RENDERING \d+\/24/.test(document.getElementById('gifReadout').textContent), null, { timeout: 60000 });

  assert.match(await waitForEnd(page), /^DONE · 480×480 · 24 FR · [\d.]+ KB$/);
  const { name, bytes, reader, frames } = await downloadedGif(page);
  assert.equal(name, 'quillmor-red3o-480x480-24f.gif');
  assert.equal(String.fromCharCode(...bytes.subarray(0, 6)), 'GIF89a');
  assert.equal(bytes.at(-1), 0x3b, 'the file ends with its trailer, nothing after it');
  assert.equal(reader.loopCount(), 0, 'loops forever');
  assert.equal(frames.length, 24);
  assert.deepEqual([reader.width, reader.height], [480, 480]);
  let changed = 0;
  frames.forEach(({ info, pixels }, i) => {
    assert.deepEqual([info.width, info.height], [480, 480]);
    assert.ok(info.delay >= 2, 'a delay browsers honour');
    const colours = opaqueColours(pixels);
    for (const c of colours) assert.ok(c === COLOR || c === BG, `frame ${i}: colour #${c.toString(16)} is neither COLOR nor BG`);
    assert.equal(colours.size, 2, `frame ${i} shows both colours`);
    if (i > 0 && Buffer.compare(Buffer.from(pixels), Buffer.from(frames[i - 1].pixels)) !== 0) changed++;
  });
  assert.ok(changed >= 20, `the object spins: only ${changed} of 23 frames differ from the one before`);

  const lamp = await page.getAttribute('#gifLamp', 'class');
  assert.match(lamp, /\bok\b/);
  assert.ok(await page.evaluate(() => document.getElementById('stopBtn').classList.contains('hidden')));
  assert.equal(await page.evaluate(() => document.getElementById('renderBtn').disabled), false);
  const thumb = await thumbnail(page);
  assert.ok(thumb.loaded, 'the thumbnail shows the GIF');
  assert.ok(thumb.height <= 70, `thumbnail is ${thumb.height}px high`);
  assert.ok(thumb.width <= thumb.boxWidth, 'thumbnail no wider than its box');
  // 1 px inside the console's 1.28 zoom comes back as 1/1.28: one device pixel.
  assert.ok(thumb.border.width > 0.7 && thumb.border.width <= 1, `border ${thumb.border.width}px`);
  assert.deepEqual([thumb.border.style, thumb.border.colour], ['solid', 'rgb(238, 241, 255)'], 'phosphor border');
  const workers = await encoderWorkers(page);
  assert.ok(workers.idle > 0, 'the job hands its workers back to the pool');
  assert.equal(workers.running.length, workers.idle, 'no worker is left busy: every running worker is an idle one of the pool');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('9:16 frames are taller than wide, the thumbnail stays within 70 px, and a transparent BG becomes GIF transparency', async () => {
  const page = await freshPage();
  await setControls(page, { aspect: '9x16', basesize: '240', bgmode: 'transparent' });
  await page.click('#renderBtn');
  assert.match(await waitForEnd(page), /^DONE · 135×240 · 24 FR/);
  const { name, reader, frames } = await downloadedGif(page);
  assert.equal(name, 'quillmor-red3o-135x240-24f.gif');
  assert.deepEqual([reader.width, reader.height], [135, 240]);
  for (const { info, pixels } of frames) {
    assert.notEqual(info.transparent_index, null, 'frames carry a transparent colour');
    assert.equal(info.disposal, 2, 'each frame clears to the background, so no frame shows through the next');
    assert.equal(pixels[3], 0, 'the top-left corner (background) is transparent');
    for (const c of opaqueColours(pixels)) assert.ok(c === COLOR || c === BG);
  }
  const thumb = await thumbnail(page);
  assert.ok(thumb.height <= 70, `thumbnail is ${thumb.height}px high`);
  assert.ok(thumb.naturalHeight > thumb.naturalWidth);
  await page.close();
});

test('✕ stops a running job: STOPPED, no result, not one worker left; RENDER works again afterwards', async () => {
  const page = await freshPage();
  await setControls(page, { framecount: '48' });
  await page.click('#renderBtn');
  await page.waitForFunction(() => {
    if (!/^RENDERING ([3-9]|\d\d)\//.test(document.getElementById('gifReadout').textContent)) return false;
    // From here the job's frames reach no encoder, so it cannot end before ✕ is pressed however
    // fast the machine renders.
    if (!window.__releaseEncoders) {
      const real = Worker.prototype.postMessage;
      window.__releaseEncoders = () => { Worker.prototype.postMessage = real; };
      Worker.prototype.postMessage = function held() {};
    }
    return true;
  }, null, { timeout: 60000, polling: 10 });
  // The browser tells of a started worker a moment after the page made it.
  assert.ok(await untilWorkers(page, () => page.workers().length > 0), 'the encoder runs on workers');
  // A second start while one runs is ignored: one job at a time.
  await page.evaluate(() => window.QUILL.render.start());
  await page.click('#stopBtn');
  assert.equal(await waitForEnd(page), 'STOPPED');
  const state = await page.evaluate(() => ({
    lamp: document.getElementById('gifLamp').className,
    stopHidden: document.getElementById('stopBtn').classList.contains('hidden'),
    renderFree: !document.getElementById('renderBtn').disabled,
    result: document.getElementById('result').children.length,
    running: window.QUILL.render.running,
  }));
  assert.doesNotMatch(state.lamp, /\b(busy|ok)\b/);
  assert.ok(state.stopHidden && state.renderFree && !state.running);
  assert.equal(state.result, 0);
  assert.equal(await waitNoWorkers(page), 0, 'every worker of the job is ended, none goes back to the pool');
  assert.equal((await encoderWorkers(page)).idle, 0);
  // Whatever of the job was still under way had its chance to report: frames and timers run on.
  await page.evaluate((n) => new Promise((done) => {
    const next = () => (--n > 0 ? requestAnimationFrame(next) : setTimeout(done, 0));
    requestAnimationFrame(next);
  }), 20);
  assert.equal(await readout(page), 'STOPPED', 'nothing of the stopped job reports afterwards');
  await page.evaluate(() => window.__releaseEncoders());

  await setControls(page, { framecount: '24', basesize: '240' });
  await page.click('#renderBtn');
  assert.match(await waitForEnd(page), /^DONE · 240×240 · 24 FR/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a new render reuses the same workers and revokes the previous GIF’s object URL; a failing encoder ends the job with an error', async () => {
  const page = await freshPage();
  await setControls(page, { basesize: '240' });
  await page.click('#renderBtn');
  await waitForEnd(page);
  const firstUrl = await page.getAttribute('#result a.dl', 'href');
  const first = await encoderWorkers(page);
  await page.click('#renderBtn');
  assert.match(await waitForEnd(page), /^DONE · 240×240/);
  const second = await encoderWorkers(page);
  assert.equal(second.started, first.started, 'the second job starts no worker');
  assert.deepEqual(new Set(second.running), new Set(first.running), 'the second job ran on the first job’s workers');
  assert.equal(second.running.length, second.idle);
  const secondUrl = await page.getAttribute('#result a.dl', 'href');
  assert.notEqual(firstUrl, secondUrl);
  const firstGone = await page.evaluate((url) => fetch(url).then(() => false, () => true), firstUrl);
  assert.ok(firstGone, 'the earlier GIF’s URL no longer resolves');
  assert.equal(await page.locator('#result img').count(), 1);

  await page.evaluate(() => { window.savedGif = window.QuillGif; window.QuillGif = undefined; });
  await page.click('#renderBtn');
  assert.match(await waitForEnd(page), /^ERROR: GIF ENCODER MISSING/);
  const state = await page.evaluate(() => ({
    lamp: document.getElementById('gifLamp').className,
    stopHidden: document.getElementById('stopBtn').classList.contains('hidden'),
    renderFree: !document.getElementById('renderBtn').disabled,
  }));
  assert.doesNotMatch(state.lamp, /\b(busy|ok)\b/);
  assert.ok(state.stopHidden && state.renderFree);

  // A job whose worker fails gives none of its workers back; the next job starts fresh ones and succeeds.
  await page.evaluate(() => { window.QuillGif = window.savedGif; });
  const afterFailure = await page.evaluate(async () => {
    const { GifEncoder, pool } = window.QuillGif;
    const broken = new GifEncoder({ width: 2, height: 2, delayCs: 10, palette: [[0, 0, 0], [255, 255, 255]] });
    broken.workers[0].worker.postMessage({ type: 'frame', index: 0, rgba: new ArrayBuffer(3) });
    broken.addFrame(new Uint8ClampedArray(16));
    const failure = await broken.finish().then(() => null, (err) => err.message);
    const idleAfterFailure = pool.idleCount;
    const started = pool.started;
    const next = new GifEncoder({ width: 2, height: 2, delayCs: 10, palette: [[0, 0, 0], [255, 255, 255]] });
    next.addFrame(new Uint8ClampedArray(16).fill(255));
    const blob = await next.finish();
    return { failure, idleAfterFailure, startedByNext: pool.started - started, type: blob.type, idle: pool.idleCount, size: blob.size };
  });
  assert.match(afterFailure.failure, /GIF encoder: frame 1:/);
  assert.equal(afterFailure.idleAfterFailure, 0, 'the failed job’s workers are ended, not pooled');
  assert.ok(afterFailure.startedByNext > 0, 'the next job starts workers in their place');
  assert.equal(afterFailure.type, 'image/gif');
  await untilWorkers(page, () => page.workers().length === afterFailure.idle, { timeout: 5000 });
  assert.equal(page.workers().length, afterFailure.idle, 'only the pool’s idle workers run');
  await page.close();
});

test('Full RGB at 16 levels (no fixed palette fits a GIF table): each frame gets its own table of at most 256 colours', async () => {
  const page = await freshPage();
  await setControls(page, { basesize: '240', gifPalette: 'rgb', levels: '16', dither: 'floyd' });
  await page.click('#renderBtn');
  assert.match(await waitForEnd(page), /^DONE · 240×240 · 24 FR/);
  const { bytes, frames } = await downloadedGif(page);
  assert.equal(bytes.at(-1), 0x3b);
  assert.equal(frames.length, 24);
  let rich = 0;
  for (const { info, pixels } of frames) {
    assert.ok(info.has_local_palette, 'each frame carries its own table');
    const colours = opaqueColours(pixels).size;
    assert.ok(colours <= 256);
    if (colours > 16) rich++;
  }
  assert.ok(rich > 0, 'frames keep their colour');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('OUTPUT values outside their lists fall back to 480 and 24 frames, on the controls and in the job', async () => {
  const page = await freshPage();
  // A select that holds no listed choice: an unknown value leaves it with none (""), an
  // option added by script holds one the job has no size for.
  await page.evaluate(() => {
    const base = document.getElementById('basesize');
    base.append(new Option('0', '0'));
    base.value = '0';
    document.getElementById('framecount').value = '25';
    document.getElementById('aspect').value = 'wide';
  });
  await page.evaluate(() => document.getElementById('renderBtn').click());
  await page.waitForFunction(() => /^RENDERING \d+\/24 · 480×480$/.test(document.getElementById('gifReadout').textContent), null, { timeout: 60000 });
  const shown = await page.evaluate(() => ['aspect', 'basesize', 'framecount'].map((id) => {
    const el = document.getElementById(id);
    return [el.value, el.nextElementSibling.querySelector('.qmsel-val').textContent];
  }));
  assert.deepEqual(shown, [['1x1', '1:1'], ['480', '480'], ['24', '24 fr']]);
  assert.equal(await page.textContent('#gifVpLabel'), 'CROP 1:1 · 480×480');
  await page.evaluate(() => document.getElementById('stopBtn').click());
  assert.equal(await waitForEnd(page), 'STOPPED');
  assert.deepEqual(page.errors, []);
  await page.close();
});
