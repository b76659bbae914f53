// Sequences keep their length on a slow machine: with the CPU throttled six times (frames of
// a few hundred ms, timers firing late) the typing-out, the boot and the module switch each last
// their nominal length within 5 %. A sequence timed pause by pause would add up every late
// timer and run long. The host has no CPU throttling; there the same sequences are timed as the
// host runs them under Xvfb, drawing in software.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, ENGINE } from './lib/browser.mjs';
import { nominalBootMs } from '../../page/boot/boot-script.js';
import { loadScript } from '../../page/sidebar/load-script.js';
import { typingSchedule } from '../../page/kit/timeline.js';

const THROTTLE = 6;
const SLACK = 0.05;
const CHAR_DELAY_MS = 24;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function slowPage() {
  const page = await openPage(browser);
  page.setDefaultTimeout(180000);
  await page.waitForFunction(() => document.readyState === 'complete', null, { timeout: 180000 });
  if (ENGINE === 'chromium') {
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: THROTTLE });
  }
  // The longest frame seen, so that a failure can say how slow the page was.
  await page.evaluate(() => {
    window.worstFrame = 0;
    let last = performance.now();
    const tick = (t) => { window.worstFrame = Math.max(window.worstFrame, t - last); last = t; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  return page;
}

/** Resolves in the page with [shown, hidden] times of the first show-then-hide of `id`. */
function watchLayer(page, id) {
  return page.evaluate((layerId) => {
    const el = document.getElementById(layerId);
    window.layerSpan = new Promise((resolve) => {
      let shownAt = null;
      new MutationObserver(() => {
        const hidden = el.classList.contains('hidden');
        if (!hidden && shownAt === null) shownAt = performance.now();
        if (hidden && shownAt !== null) resolve([shownAt, performance.now()]);
      }).observe(el, { attributes: true, attributeFilter: ['class'] });
    });
  }, id);
}

// A sequence cannot end before the timer of its last step fires, and on a loaded machine that
// one timer may be a whole frame late: one worst frame is allowed on top of the 5 %. A sequence
// timed pause by pause is late at every step, far beyond that.
function assertNominal(what, ms, nominal, worstFrame) {
  assert.ok(ms >= nominal * (1 - SLACK) && ms - nominal <= nominal * SLACK + worstFrame,
    `${what}: ${Math.round(ms)} ms against a nominal ${nominal} ms (worst frame ${Math.round(worstFrame)} ms)`);
}

test('typing out a long line on a slow machine keeps its length', { timeout: 400000 }, async () => {
  const page = await slowPage();
  const text = 'a line long enough that a late timer after every letter would add up: '.repeat(2).trim();
  const nominal = typingSchedule(text, CHAR_DELAY_MS).total;
  const ms = await page.evaluate(async (line) => {
    window.worstFrame = 0;
    const t0 = performance.now();
    await window.QUILL.deck.typeLine(line, 'sys-dim', { charDelay: 24 });
    return performance.now() - t0;
  }, text);
  assertNominal('typing', ms, nominal, await page.evaluate(() => window.worstFrame));
  await page.context().close();
});

test('the boot and a module switch on a slow machine keep their length', { timeout: 600000 }, async () => {
  const page = await slowPage();
  await watchLayer(page, 'bootLayer');
  await page.evaluate(() => { window.worstFrame = 0; });
  await page.keyboard.type('run quill');
  await page.keyboard.press('Enter');
  const [bootFrom, bootTo] = await page.evaluate(() => window.layerSpan);
  assertNominal('boot', bootTo - bootFrom, nominalBootMs(), await page.evaluate(() => window.worstFrame));

  // The console has come up once RED3O's boxes have all faded in.
  await page.waitForFunction(() => Array.from(document.querySelectorAll('.modpage[data-mod="red3o"] .box'))
    .every((box) => box.classList.contains('revealed') && box.getAnimations().every((a) => a.playState === 'finished')), null, { polling: 100 });
  await watchLayer(page, 'loadLayer');
  await page.evaluate(() => { window.worstFrame = 0; document.querySelector('.tabswitch[data-mod="impro"]').click(); });
  const [switchFrom, switchTo] = await page.evaluate(() => window.layerSpan);
  assertNominal('switch', switchTo - switchFrom, loadScript('impro').total, await page.evaluate(() => window.worstFrame));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
