// VAZAZ lets go of the pictures it no longer shows: a decoded picture lives outside the JS heap,
// where the collector does not feel it, so one left to it grows the page's process load after
// load. Each picture replaced by a newer one is closed once every view has moved on.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

test('each picture replaced by a newer load is closed, and the one on show stays', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  await page.evaluate(() => window.QUILL.sidebar.showModule('impro', { sequence: false }));
  const sizes = [[301, 201], [302, 202], [303, 203]];
  const closed = await page.evaluate(async (list) => {
    const seen = [];
    const close = ImageBitmap.prototype.close;
    ImageBitmap.prototype.close = function closeNoted() {
      seen.push(`${this.width}×${this.height}`);
      return close.call(this);
    };
    const picture = async ([w, h]) => {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      const ctx = c.getContext('2d');
      ctx.fillStyle = `rgb(${w % 256}, 90, 160)`;
      ctx.fillRect(0, 0, w, h);
      const blob = await new Promise((resolve) => c.toBlob(resolve, 'image/png'));
      return new File([blob], `p${w}.png`, { type: 'image/png' });
    };
    for (const size of list) {
      const r = await window.QUILL.vazaz.loadFile(await picture(size));
      if (!r.ok) throw new Error(`load of ${size}: ${r.error}`);
    }
    return seen;
  }, sizes);
  // Where a picture is decoded on the page its decoded copy is closed once flattened, for every
  // load alike: a replaced picture is closed once more than the one on show.
  const times = (size) => closed.filter((s) => s === size).length;
  assert.equal(times('301×201'), times('303×203') + 1, `the first picture is closed: ${closed}`);
  assert.equal(times('302×202'), times('303×203') + 1, `the second picture is closed: ${closed}`);
  const shown = await page.evaluate(() => window.QUILL.vazaz.state().image);
  assert.deepEqual([shown.width, shown.height], [303, 203]);
  if (page.errors) assert.deepEqual(page.errors, []);
  await page.context().close();
});
