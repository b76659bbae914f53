// The real program (build/quillmor with the real page) in a real window under Xvfb + openbox: an
// image file dragged from another program onto VAZAZ's viewport lands in it. The console is
// started as a user would (typing the start command at the deck), VAZAZ is switched on from the
// sidebar, and the drop is judged by what the screen shows in the viewport afterwards.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { spawn } from 'node:child_process';
import { setTimeout as sleep } from 'node:timers/promises';
import pngjs from 'pngjs';
import { startDesktop, launchHost, tempHome, waitFor } from './lib/desktop.mjs';
import { launchBrowser, PAGE_URL } from '../e2e/lib/browser.mjs';

const BUILD = process.env.QUILLMOR_BUILD_DIR || 'build';
const APP = process.env.QUILLMOR_APP_BIN || join(BUILD, 'quillmor');
const DRAG_SOURCE = process.env.QUILLMOR_DRAG_SOURCE || join(BUILD, 'host/drag_source');
const { PNG } = pngjs;

/** Where the start prompt, the VAZAZ switch and the drop zone sit in a page of this size. */
async function layoutAt(width, height) {
  const browser = await launchBrowser();
  try {
    const page = await browser.newPage({ viewport: { width, height } });
    await page.route(/^https?:\/\//, (route) => route.abort());
    page.setDefaultTimeout(180000);
    await page.goto(PAGE_URL);
    await page.waitForFunction(() => window.QUILL && window.QUILL.sidebar);
    const centre = (el) => { const r = el.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2, width: r.width, height: r.height }; };
    const deck = await page.evaluate(() => { const r = document.getElementById('divura').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
    const vazazSwitch = await page.evaluate(() => { const r = document.querySelector('.tabswitch[data-mod="impro"]').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
    await page.evaluate(() => { document.getElementById('gateLayer')?.classList.add('hidden'); return window.QUILL.sidebar.showModule('impro', { sequence: false }); });
    const zone = await page.locator('#vazazDrop').evaluate(centre);
    return { deck, vazazSwitch, zone };
  } finally {
    await browser.close();
  }
}

describe('desktop host with the real page', { skip: (!existsSync(APP) && `no program at ${APP}`) || (!existsSync(DRAG_SOURCE) && 'no drag source helper') }, () => {
  let desktop;
  let home;
  before(async () => { desktop = await startDesktop(); home = tempHome(); });
  after(async () => { await desktop?.stop(); home?.remove(); });

  it('an image file dropped on the window over VAZAZ\'s viewport lands in the viewport', async () => {
    const dir = join(home.dir, 'drop');
    mkdirSync(dir, { recursive: true });
    const white = new PNG({ width: 64, height: 36 });
    white.data.fill(255);
    const file = join(dir, 'white.png');
    writeFileSync(file, PNG.sync.write(white));

    const host = launchHost(APP, desktop, home.dir);
    let source = null;
    try {
      const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: `the window; ${host.stderr}`, timeout: 60000 });
      // The page asks for fullscreen as it starts; wait until the window has settled.
      let win = desktop.geometry(id);
      for (let same = 0, i = 0; same < 5 && i < 100; i++) {
        await sleep(300);
        const now = desktop.geometry(id);
        same = JSON.stringify(now) === JSON.stringify(win) ? same + 1 : 0;
        win = now;
      }
      const at = await layoutAt(win.width, win.height);
      const screen = (p) => [String(Math.round(win.x + p.x)), String(Math.round(win.y + p.y))];

      // Start the console as a user does: click the deck, type the start command.
      desktop.xdotool('mousemove', ...screen(at.deck), 'click', '1');
      await sleep(500);
      desktop.xdotool('type', '--delay', '60', 'run quill');
      desktop.xdotool('key', 'Return');

      const zoneLook = () => desktop.look({
        x: Math.round(win.x + at.zone.x - at.zone.width / 4), y: Math.round(win.y + at.zone.y - at.zone.height / 4),
        width: Math.round(at.zone.width / 2), height: Math.round(at.zone.height / 2),
      });
      source = spawn(DRAG_SOURCE, [file], { env: desktop.env, stdio: 'ignore' });
      const sourceId = await waitFor(() => desktop.findWindow('drag source'), { what: 'the drag source' });
      const src = desktop.geometry(sourceId);

      // The boot takes its time on a busy machine: switch to VAZAZ and drop until the image shows.
      const landed = await waitFor(async () => {
        desktop.xdotool('mousemove', ...screen(at.vazazSwitch), 'click', '1');
        await sleep(2500);
        const [tx, ty] = screen(at.zone).map(Number);
        desktop.xdotool('mousemove', String(src.x + 60), String(src.y + 60), 'mousedown', '1');
        for (let step = 1; step <= 20; step++) {
          desktop.xdotool('mousemove', String(Math.round(src.x + 60 + ((tx - src.x - 60) * step) / 20)), String(Math.round(src.y + 60 + ((ty - src.y - 60) * step) / 20)));
          await sleep(40);
        }
        await sleep(300);
        desktop.xdotool('mouseup', '1');
        // White through the default Duotone is all BG colour (#f5a623): orange, where the empty
        // viewport is black.
        for (let i = 0; i < 20; i++) {
          await sleep(500);
          const { mean } = zoneLook();
          if (mean.r > 120 && mean.r > mean.b + 60) return mean;
        }
        return null;
      }, { timeout: 240000, interval: 1000, what: 'the dropped image in the viewport' });
      assert.ok(landed.g > landed.b, `orange, not another colour: ${JSON.stringify(landed)}`);
    } finally {
      source?.kill();
      await host.kill();
    }
  });
});
