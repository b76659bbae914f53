// The SCENE 01 reconstruction in real Chromium: one view at a time over the CRT, the deck
// printing and following its newest line beside it, a length kept by the clock through a
// stalled page thread, and a new-chapter sound that can fail in every way without holding
// anything up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';

// One page for the file (heavy to load on a busy machine), its deck live as after the boot.
let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  page = await openPage(browser);
  page.setDefaultTimeout(120000);
  await hideGate(page);
  await page.evaluate(() => QUILL.deck.setLive());
});
after(async () => { await browser?.close(); });

test('one view at a time covers the CRT while the deck keeps printing; the clock keeps the length', async () => {
  const STALL_MS = 3000;
  const r = await page.evaluate(async (stallMs) => {
    const $ = (id) => document.getElementById(id);
    const shown = (el) => !el.classList.contains('hidden') && getComputedStyle(el).display !== 'none';
    const out = $('sysOut');
    const trace = { views: [], both: 0, linesWhileCovered: 0, bootingWhileCovered: true, asaLines: [] };
    const look = () => {
      if (!shown($('reconLayer'))) return;
      const f = shown($('reconFetchView'));
      const c = shown($('reconChapterView'));
      if (f && c) trace.both += 1;
      const v = f ? 'fetch' : c ? 'chapter' : 'none';
      if (trace.views[trace.views.length - 1] !== v) trace.views.push(v);
      if (!$('divura').classList.contains('booting')) trace.bootingWhileCovered = false;
    };
    const views = new MutationObserver(look);
    for (const id of ['reconLayer', 'reconFetchView', 'reconChapterView']) views.observe($(id), { attributes: true });
    const lines = new MutationObserver((records) => {
      if (!shown($('reconLayer'))) return;
      for (const rec of records) {
        for (const n of rec.addedNodes) {
          if (n.nodeType !== 1) continue;
          trace.linesWhileCovered += 1;
          // Printed whole: the status line arrives with all of its text.
          if (n.classList.contains('sys-asa')) trace.asaLines.push(n.textContent);
        }
      }
    });
    lines.observe(out, { childList: true });

    const recon = QUILL.recon;
    recon.timeScale = 0.5;
    const nominal = recon.length * recon.timeScale;
    // The page thread stops dead for a while early in the flood.
    setTimeout(() => { const end = performance.now() + stallMs; while (performance.now() < end); }, 400);
    const t0 = performance.now();
    const playing = recon.play();
    const joined = recon.play() === playing;
    await playing;
    const elapsed = performance.now() - t0;
    views.disconnect();
    lines.disconnect();
    // The prompt coming back shortens the output; the deck settles its scroll on the next frame.
    await new Promise((res) => requestAnimationFrame(() => requestAnimationFrame(res)));
    return {
      ...trace, joined, elapsed, nominal,
      after: {
        layer: shown($('reconLayer')),
        booting: $('divura').classList.contains('booting'),
        following: out.scrollTop + out.clientHeight >= out.scrollHeight - 2,
        overflowed: out.scrollHeight > out.clientHeight,
        logoRows: $('reconLogo').textContent.split('\n').length,
        header: $('chapterHeader').textContent,
      },
    };
  }, STALL_MS);

  assert.deepEqual(r.views, ['fetch', 'chapter'], 'the fetch view, then the chapter view');
  assert.equal(r.both, 0, 'the two views never show together');
  assert.equal(r.joined, true, 'a second play() joins the running one');
  assert.equal(r.bootingWhileCovered, true, 'the prompt is closed while the CRT is covered');
  assert.ok(r.linesWhileCovered > 30, `the deck printed ${r.linesWhileCovered} lines while covered`);
  assert.equal(r.asaLines.length, 1);
  assert.match(r.asaLines[0], /^ASA .*ONLINE/);
  assert.deepEqual(r.after, {
    layer: false, booting: false, following: true, overflowed: true, logoRows: 16, header: r.after.header,
  });
  assert.ok(r.after.header.length > 0);
  // Never cut short; and the stall is absorbed by the clock instead of being added on top.
  assert.ok(r.elapsed >= r.nominal - 20, `ended after ${r.elapsed} ms of a nominal ${r.nominal}`);
  assert.ok(r.elapsed < r.nominal + 0.7 * STALL_MS, `ended after ${r.elapsed} ms: the stall was added to ${r.nominal}`);
  assert.deepEqual(page.errors, []);
});

test('a new-chapter sound that hangs, refuses or throws never holds the reconstruction up', async () => {
  // The page's own media is missing here; a playable source lets the element get as far as play().
  await page.evaluate(() => {
    const wav = new Uint8Array(44 + 64);
    const v = new DataView(wav.buffer);
    const put = (at, s) => [...s].forEach((ch, i) => v.setUint8(at + i, ch.charCodeAt(0)));
    put(0, 'RIFF'); v.setUint32(4, 36 + 64, true); put(8, 'WAVEfmt '); v.setUint32(16, 16, true);
    v.setUint16(20, 1, true); v.setUint16(22, 1, true); v.setUint32(24, 8000, true); v.setUint32(28, 8000, true);
    v.setUint16(32, 1, true); v.setUint16(34, 8, true); put(36, 'data'); v.setUint32(40, 64, true);
    const el = document.getElementById('sfxNewChapter');
    el.src = `data:audio/wav;base64,${btoa(String.fromCharCode(...wav))}`;
    el.load();
  });
  const modes = ['hangs', 'refuses', 'throws'];
  for (const mode of modes) {
    const r = await page.evaluate(async (how) => {
      const calls = [];
      const original = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function () {
        calls.push(this.id);
        if (how === 'hangs') return new Promise(() => {});
        if (how === 'refuses') return Promise.reject(new DOMException('refused', 'NotAllowedError'));
        throw new Error('no audio device');
      };
      try {
        QUILL.recon.timeScale = 0.2;
        const nominal = QUILL.recon.length * 0.2;
        const t0 = performance.now();
        const outcome = await Promise.race([
          QUILL.recon.play().then(() => 'done'),
          new Promise((res) => setTimeout(() => res('stalled'), nominal + 8000)),
        ]);
        return { outcome, calls, elapsed: performance.now() - t0, nominal };
      } finally {
        HTMLMediaElement.prototype.play = original;
      }
    }, mode);
    assert.equal(r.outcome, 'done', `${mode}: the reconstruction ended`);
    assert.deepEqual(r.calls, ['sfxNewChapter'], `${mode}: the sound was tried once`);
  }
  assert.deepEqual(page.errors, []);
});
