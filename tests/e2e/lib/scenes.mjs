// Fixed moments of the console, reached on a fake clock so that two runs show the same pixels:
// timers, requestAnimationFrame and the page's clocks run only when told, and every CSS
// animation is stopped at a set point before the picture is taken. Used to compare how the
// console looks against stored reference pictures, and by the benchmarks to reach each moment.
import { openPage } from './browser.mjs';

export const VIEWPORT = { width: 1600, height: 900 };

/** Finishes one-shot animations and transitions, and stops looping ones at their start. */
export async function freezeAnimations(page) {
  await page.evaluate(() => {
    for (const a of document.getAnimations()) {
      const { iterations } = a.effect.getComputedTiming();
      if (Number.isFinite(iterations)) a.finish();
      else { a.pause(); a.currentTime = 0; }
    }
  });
}

async function typeAtDeck(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

/** The console's moments, each from a fresh page whose clock stands still until moved. */
export const SCENES = {
  // The gate as it stands at power-on, the RED3O page revealed beneath it.
  gate: async (page) => { await page.clock.runFor(1000); },
  // The boot played out to the end at its real pace, the console up with RED3O.
  console: async (page) => {
    await page.clock.runFor(500);
    await typeAtDeck(page, 'run quill');
    await page.clock.runFor(30000);
  },
  // The RED3O page with its live view a second and a half into its spin, the deck still at the gate.
  red3o: async (page) => {
    await page.evaluate(() => document.getElementById('gateLayer').classList.add('hidden'));
    await page.clock.runFor(1500);
  },
  // Half way through the switch from RED3O to VAZAZ: the load layer with its log and bar.
  switch: async (page) => {
    await page.evaluate(() => document.getElementById('gateLayer').classList.add('hidden'));
    await page.clock.runFor(1000);
    await page.click('.tabswitch[data-mod="impro"]');
    await page.clock.runFor(450);
  },
};

/** Opens the page on a stopped clock and brings it to the named moment. */
export async function openScene(browser, name, { viewport = VIEWPORT } = {}) {
  const page = await openPage(browser, { ...viewport, url: 'about:blank' });
  await page.clock.install({ time: new Date('2026-01-01T00:00:00Z') });
  await page.clock.pauseAt(new Date('2026-01-01T00:00:01Z'));
  const { PAGE_URL } = await import('./browser.mjs');
  await page.goto(PAGE_URL, { timeout: 180000 });
  page.setDefaultTimeout(180000);
  await SCENES[name](page);
  return page;
}

/** A picture of the moment, animations held still; the sidebar's animated logo is masked. */
export async function shoot(page, path) {
  await freezeAnimations(page);
  return page.screenshot({ path, timeout: 180000, mask: [page.locator('.logo-tint')], maskColor: '#000', animations: 'disabled' });
}
