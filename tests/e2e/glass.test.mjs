// The glass steps down where frames stay slow: what each level keeps (and the settings page's
// line that names it), and the step itself on a CPU throttled six times.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, notIn, openPage, pageReady } from './lib/browser.mjs';
import { drawingMode } from '../../page/frame/glass-start.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const look = (page) => page.evaluate(() => {
  const shown = (sel) => Array.from(document.querySelectorAll(sel)).every((el) => getComputedStyle(el).display !== 'none');
  return {
    level: window.QUILL.glass.level().level,
    bloom2: shown('.bloom2'),
    bloom: shown('.bloom'),
    // The static glow: on the deck's text, never on a tool's options grid (see frame.css).
    glow: ['.sysdeck-inner', '.mrow.grid3 label'].map((sel) => (getComputedStyle(document.querySelector(sel)).textShadow !== 'none' ? 'on' : '-')).join('/'),
    // The deck's (the CRT eases its filter changes over 0.4 s).
    filter: getComputedStyle(document.getElementById('divura')).filter !== 'none',
    blur: getComputedStyle(document.getElementById('divura')).filter.includes('blur'),
    line: document.getElementById('settingsGlassLine').textContent.split(' —')[0],
    // The static layers stand at every level.
    statics: shown('.frame-edge') && shown('.scanlines') && shown('.vignette'),
    tint: shown('.glass-tint'),
    // The power-up thump: with its colour fringing (a blur animated over the CRT) or without.
    degauss: (() => {
      const crt = document.getElementById('terminal');
      crt.classList.add('degauss');
      const name = getComputedStyle(crt).animationName;
      crt.classList.remove('degauss');
      return name;
    })(),
    // Whether the module page shows through the load layer while it is up, and again after.
    under: (() => {
      const layer = document.getElementById('loadLayer');
      const gate = document.getElementById('gateLayer');
      const modpage = document.querySelector('.modpage[data-mod="red3o"]');
      const gateUp = !gate.classList.contains('hidden');
      gate.classList.add('hidden'); // the gate hides the whole console
      layer.classList.remove('hidden');
      const during = getComputedStyle(modpage).visibility;
      layer.classList.add('hidden');
      const after = getComputedStyle(modpage).visibility;
      gate.classList.toggle('hidden', !gateUp);
      return `${during}/${after}`;
    })(),
  };
});

test('each level drops the costliest effect still on and keeps the static glass', async () => {
  const page = await openPage(browser);
  const seen = [];
  // The console as the player sees it after the boot.
  await page.evaluate(() => document.getElementById('gateLayer').classList.add('hidden'));
  for (const level of [0, 1, 2, 3]) {
    await page.evaluate((l) => window.QUILL.glass.set(l, { hold: true }), level);
    seen.push(await look(page));
  }
  const row = (level, bloom2, blur, bloom, glow, filter, tint, degauss, under, line) => ({ level, bloom2, blur, bloom, glow, filter, tint, degauss, under, line, statics: true });
  assert.deepEqual(seen, [
    row(0, true, true, true, '-/-', true, true, 'degauss', 'visible/visible', 'glass: FULL'),
    row(1, false, false, true, '-/-', true, true, 'degauss', 'visible/visible', 'glass: REDUCED'),
    row(2, false, false, false, 'on/-', true, false, 'degauss-shiver', 'hidden/visible', 'glass: LOW'),
    row(3, false, false, false, '-/-', false, false, 'degauss-shiver', 'hidden/visible', 'glass: MINIMAL'),
  ]);
  // At MINIMAL the units carry a filter that changes no pixel while the gate stands (the software
  // path draws the first frames sooner with it), and none from the moment the gate goes, at once.
  const unitFilters = (gateUp) => page.evaluate((up) => {
    document.getElementById('gateLayer').classList.toggle('hidden', !up);
    return ['terminal', 'divura'].map((id) => getComputedStyle(document.getElementById(id)).filter);
  }, gateUp);
  assert.deepEqual(await unitFilters(true), ['brightness(1.0001)', 'brightness(1.0001)']);
  assert.deepEqual(await unitFilters(false), ['none', 'none']);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('on a CPU throttled six times the glass steps down by itself, never while a slider moves or a module switch runs', { timeout: 300000, skip: notIn({ host: 'CPU throttling is a Chromium DevTools feature' }) }, async () => {
  const page = await openPage(browser);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: 6 });
  // Something on screen that changes every frame, as the live view does on the console; for
  // the first 6 s a slider moved every 50 ms, then module switches back to back for 6 s: both
  // hold any change back until they stop.
  await page.evaluate(() => {
    window.switches = [];
    const layer = document.getElementById('loadLayer');
    new MutationObserver(() => {
      const up = !layer.classList.contains('hidden');
      const last = window.switches.at(-1);
      if (up && !(last && last[1] === Infinity)) window.switches.push([performance.now(), Infinity]);
      if (!up && last && last[1] === Infinity) last[1] = performance.now();
    }).observe(layer, { attributes: true, attributeFilter: ['class'] });
  });
  await page.evaluate(() => {
    document.getElementById('gateLayer').classList.add('hidden');
    window.QUILL.glass.set(0);
    window.changes = [];
    new MutationObserver(() => window.changes.push(performance.now()))
      .observe(document.documentElement, { attributes: true, attributeFilter: ['data-glass'] });
    window.slides = [];
    const slider = document.querySelector('input[type=range]');
    const end = performance.now() + 6000;
    const switchAway = async () => {
      const until = performance.now() + 6000;
      for (let i = 0; performance.now() < until; i++) await window.QUILL.sidebar.showModule(i % 2 ? 'red3o' : 'impro');
      window.switchesDone = true;
    };
    const move = setInterval(() => {
      if (performance.now() > end) { clearInterval(move); switchAway(); return; }
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      window.slides.push(performance.now());
    }, 50);
  });
  await page.waitForFunction(() => window.switchesDone && window.QUILL.glass.level().level > 0, null, { timeout: 120000, polling: 500 });
  const { changes, slides, switches } = await page.evaluate(() => ({ changes: window.changes, slides: window.slides, switches: window.switches }));
  assert.ok(changes.length > 0);
  assert.ok(slides.length > 20, `${slides.length} slider moves`);
  assert.ok(switches.length >= 3, `${switches.length} module switches`);
  for (const at of changes) {
    const lastSlide = Math.max(...slides.filter((t) => t < at));
    assert.ok(at - lastSlide >= 500, `a change ${Math.round(at - lastSlide)} ms after a slider move`);
    const during = switches.find(([from, to]) => at >= from && at <= to);
    assert.ok(!during, `a change ${Math.round(at - during?.[0])} ms into a module switch`);
  }
  assert.ok((await look(page)).statics);
  // The step is kept for the next run.
  const { level, stored } = await page.evaluate(() => ({
    level: window.QUILL.glass.level().level, stored: JSON.parse(localStorage.getItem('quillmor.glass.v1')),
  }));
  assert.ok(stored.browser >= 1 && stored.browser <= level, JSON.stringify({ level, stored }));
  await page.context().close();
});

test('a run starts, from its first frame, at the level the last one settled at', async () => {
  const page = await openPage(browser);
  // The first frame that shows anything: the page is veiled until its main script has run.
  await page.addInitScript(() => {
    new MutationObserver((records, observer) => {
      if (!records.some((r) => [...r.removedNodes].some((n) => n.id === 'startVeil'))) return;
      observer.disconnect();
      requestAnimationFrame(() => { window.firstFrameGlass = document.documentElement.getAttribute('data-glass'); });
    }).observe(document, { childList: true, subtree: true });
  });
  const firstFrame = async (stored) => {
    await page.evaluate((text) => {
      if (text === null) localStorage.removeItem('quillmor.glass.v1');
      else localStorage.setItem('quillmor.glass.v1', text);
    }, stored);
    await page.reload();
    await page.waitForFunction(() => 'firstFrameGlass' in window);
    const seen = await page.evaluate(() => window.firstFrameGlass);
    await pageReady(page);
    return seen;
  };
  // The level is kept per way of drawing: a browser's, or the one the host says it draws with
  // (in software under Xvfb, where nothing usable starts at MINIMAL; elsewhere at FULL).
  const mode = drawingMode({ compositing: await page.evaluate(() => ('__HOST__' in window ? window.__HOST__.compositing : null)) });
  const other = mode === 'browser' ? 'software' : 'browser';
  const fallback = { software: '3' }[mode] ?? null;
  // A level kept for another way of drawing does not count here, nor one out of range.
  assert.deepEqual(
    [
      await firstFrame(`{"${mode}":2,"${other}":1}`),
      await firstFrame(`{"${other}":1}`),
      await firstFrame(`{"${mode}":9}`),
      await firstFrame(null),
    ],
    ['2', fallback, fallback, fallback],
    `drawn as ${mode}`,
  );
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the screens flicker at the live glass levels and hold still at the static ones', { timeout: 120000 }, async () => {
  const page = await openPage(browser);
  // From the document's start: every dip, with the glass level it was started at. The page starts
  // at a static level (as kept from a run before), where no dip may start.
  await page.addInitScript(() => {
    localStorage.setItem('quillmor.glass.v1', '{"browser":2}');
    window.dips = [];
    new MutationObserver((records) => {
      for (const r of records) {
        if (r.target.classList.contains('flicker-dip') && !(r.oldValue || '').includes('flicker-dip')) {
          window.dips.push(document.documentElement.getAttribute('data-glass') || '0');
        }
      }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['class'], attributeOldValue: true });
  });
  await page.reload();
  await pageReady(page, { glass: 2 });
  // Past the first cycle's dip window (5.5 s from the start) at the static level ...
  await page.waitForFunction(() => performance.now() > 6500, null, { polling: 200 });
  assert.deepEqual(await page.evaluate(() => window.dips), []);
  // ... then a live level: the next cycle dips.
  await page.evaluate(() => window.QUILL.glass.set(1, { hold: true }));
  await page.waitForFunction(() => window.dips.length > 0, null, { timeout: 15000, polling: 100 });
  assert.deepEqual(await page.evaluate(() => [...new Set(window.dips)]), ['1']);
  await page.context().close();
});
