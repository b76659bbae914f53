// Fixed moments of the console, reached on a fake clock so that two runs show the same pixels:
// timers, requestAnimationFrame and the page's clocks run only when told, and every CSS
// animation is stopped at a set point before the picture is taken. Used to compare how the
// console looks against stored reference pictures (tools/look-reference.mjs writes them), and
// by the benchmarks to reach each moment. In the host the clock is the lane's (host-clock.mjs).
import path from 'node:path';
import { openPage, ENGINE, ROOT } from './browser.mjs';

/** Where the pictures of this engine's moments are kept: each engine draws its own. */
export const REFERENCE_DIR = path.join(ROOT, 'tests/e2e/reference', ENGINE === 'chromium' ? '' : ENGINE);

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

// The page's text face is a web font, refused offline; what stands in for it is whatever
// monospace face the machine has (Noto Sans Mono, DejaVu Sans Mono, ...), each with other
// metrics, so the pictures would hold the machine's fonts as much as the console. The scenes
// give the web font's name to one face Debian always installs (fonts-dejavu-core).
// The scenes also show the full glass, however the page is drawn (the host under Xvfb, in
// software, would start at MINIMAL), kept as the level the last run settled at.
function standInFaceAndFullGlass() {
  for (const [src, weight] of [['local("DejaVu Sans Mono")', '400'], ['local("DejaVu Sans Mono Bold")', '700']]) {
    document.fonts.add(new FontFace('JetBrains Mono', src, { weight }));
  }
  localStorage.setItem('quillmor.glass.v1', JSON.stringify({ browser: 0, software: 0, gpu: 0 }));
}

/** Opens the page on a stopped clock and brings it to the named moment. */
export async function openScene(browser, name, { viewport = VIEWPORT } = {}) {
  const page = await openPage(browser, { ...viewport, url: 'about:blank' });
  await page.addInitScript(standInFaceAndFullGlass);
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
