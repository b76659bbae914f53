// The SCENE 01 reconstruction in Chromium and in the host's WebKitGTK: one view at a time over
// the CRT, the deck printing and following its newest line beside it, a length kept by the
// clock through a stalled page thread, and a new-chapter sound that can fail in every way
// without holding anything up.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { ENGINE, launchBrowser, openPage, hideGate } from './lib/browser.mjs';
import { openWithSave, command, deckShows } from './lib/saved-game.mjs';

const SCREEN = { width: 1600, height: 900 };

/** The console with the gate off the CRT and the deck live, as after the boot. */
async function openConsole(size) {
  const opened = await openPage(browser, size);
  opened.setDefaultTimeout(120000);
  await hideGate(opened);
  await opened.evaluate(() => QUILL.deck.setLive());
  return opened;
}

// One page for the file (heavy to load on a busy machine).
let browser;
let page;
before(async () => {
  browser = await launchBrowser();
  page = await openConsole(SCREEN);
});
after(async () => { await browser?.close(); });

test('one view at a time covers the CRT while the deck keeps printing; the clock keeps the length', async () => {
  const STALL_MS = 3000;
  const r = await page.evaluate(async (stallMs) => {
    const $ = (id) => document.getElementById(id);
    const shown = (el) => !el.classList.contains('hidden') && getComputedStyle(el).display !== 'none';
    const out = $('sysOut');
    const trace = { views: [], both: 0, linesWhileCovered: 0, bootingWhileCovered: true, asaLines: [], afterStall: null };
    let stallEnd = null;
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
    // One callback per task that printed: lines printed in one go arrive together.
    const lines = new MutationObserver((records) => {
      if (!shown($('reconLayer'))) return;
      const boot = records.reduce((n, rec) => n + [...rec.addedNodes].filter((x) => x.classList?.contains('sys-boot')).length, 0);
      if (stallEnd !== null && trace.afterStall === null) trace.afterStall = boot;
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
    setTimeout(() => {
      const end = performance.now() + stallMs;
      while (performance.now() < end);
      stallEnd = end;
    }, 400);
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
  // Never cut short. And the stall is absorbed instead of added on top: the flood lines that
  // fell due while the page thread was stopped all print at once when it comes back, where
  // pauses counted one after another would pace them out again. (A wall-clock bound would
  // also measure how busy the machine is.)
  assert.ok(r.elapsed >= r.nominal - 20, `ended after ${r.elapsed} ms of a nominal ${r.nominal}`);
  assert.ok(r.afterStall >= 10, `${r.afterStall} lines printed together after the stall`);
  assert.deepEqual(page.errors, []);
});

test('once the reconstruction is over the panel says where the player is: RED3O shows, SETTINGS is lit', async () => {
  const played = await openWithSave(browser);
  await command(played, 'run quill');
  await deckShows(played, 'type start when you are ready');
  await command(played, 'start');
  await played.waitForSelector('#sysOut .sys-choice:not(.sys-choice-done)');
  await played.waitForFunction(() => [...document.querySelectorAll('.sidebar .gfx')].every((g) => g.getAnimations().length === 0));
  const panel = await played.evaluate(() => {
    const offered = [...document.querySelectorAll('.sidebar .tabswitch')].filter((sw) => getComputedStyle(sw).display !== 'none');
    return {
      layer: !document.getElementById('reconLayer').classList.contains('hidden'),
      shown: [...document.querySelectorAll('#tbody > .modpage')].filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.dataset.mod),
      offered: offered.map((sw) => sw.dataset.mod),
      lit: offered.filter((sw) => sw.classList.contains('active')).map((sw) => sw.dataset.mod),
    };
  });
  assert.deepEqual(panel, { layer: false, shown: ['red3o'], offered: ['mail', 'settings'], lit: ['settings'] });
  assert.deepEqual(played.errors, []);
  await played.context().close();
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
  // The engine plays the element only once it has data to play.
  await page.waitForFunction(() => document.getElementById('sfxNewChapter').readyState >= 2);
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
        QUILL.recon.timeScale = 0.05;
        const nominal = QUILL.recon.length * 0.05;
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

test('the masthead keeps its cell at every window size and fits the CRT in the smallest one', async () => {
  // The host's screen is the size its page was opened at: its window can be made smaller than
  // that, never larger, so a larger size gets a page of its own, its masthead drawn by a quick
  // reconstruction. The reconstructions above left the whole masthead in the shared page's block.
  const viewAt = async (width, height) => {
    if (ENGINE !== 'host' || (width <= SCREEN.width && height <= SCREEN.height)) {
      await page.setViewportSize({ width, height });
      return page;
    }
    const own = await openConsole({ width, height });
    await own.evaluate(() => { QUILL.recon.timeScale = 0.02; return QUILL.recon.play(); });
    return own;
  };
  for (const [width, height] of [[1280, 720], [1600, 900], [2560, 1440]]) {
    const at = await viewAt(width, height);
    const m = await at.evaluate(() => {
      const layer = document.getElementById('reconLayer');
      layer.classList.remove('hidden');
      try {
        const { viewportRect } = QUILL.geometry;
        const logo = document.getElementById('reconLogo');
        const s = getComputedStyle(logo);
        const crt = viewportRect(document.getElementById('terminal'));
        const box = viewportRect(logo);
        const bar = viewportRect(document.getElementById('reconFill').parentElement);
        return {
          rows: logo.textContent.split('\n').length,
          fontPerTermW: parseFloat(s.fontSize) / crt.width,
          lineHeight: parseFloat(s.lineHeight) / parseFloat(s.fontSize),
          letterSpacing: parseFloat(s.letterSpacing) || 0,
          clipped: logo.scrollWidth > logo.clientWidth + 1 || logo.scrollHeight > logo.clientHeight + 1,
          insideCrt: box.left >= crt.left && box.right <= crt.right && box.top >= crt.top,
          aboveBar: box.bottom <= bar.top,
        };
      } finally {
        layer.classList.add('hidden');
      }
    });
    assert.equal(m.rows, 16, `${width}×${height}`);
    assert.ok(Math.abs(m.fontPerTermW - 0.0068) < 0.00005, `${width}×${height}: font size ${m.fontPerTermW} × term-w`);
    assert.ok(Math.abs(m.lineHeight - 1.7) < 0.01, `${width}×${height}: line height ${m.lineHeight}`);
    assert.deepEqual({ letterSpacing: m.letterSpacing, clipped: m.clipped, insideCrt: m.insideCrt, aboveBar: m.aboveBar },
      { letterSpacing: 0, clipped: false, insideCrt: true, aboveBar: true }, `${width}×${height}`);
    assert.deepEqual(at.errors, [], `${width}×${height}`);
    if (at !== page) await at.close();
  }
});
