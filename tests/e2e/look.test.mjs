// The console's look held against stored pictures: the gate, the console after the boot, the
// RED3O page with its live view, and a module switch half way through. Each moment is reached
// on a stopped clock (see lib/scenes.mjs), so the pictures only differ where the drawing does.
//
// Tolerance: a pixel counts as changed when one of its channels moves by more than 24 of 255;
// at most 0.5 % of the pixels may change, and the mean difference over the picture stays under
// 1.5. That lets through resampling noise of the blurs and the glow, and catches a lost or moved
// layer, a missing glow, a shifted box or changed text.
//
// Each engine has its own pictures (lib/scenes.mjs says where); `node tools/look-reference.mjs`
// writes them anew, for the engine ENGINE names, after a change to the look that is meant.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { launchBrowser, ENGINE } from './lib/browser.mjs';
import { openScene, shoot, SCENES, REFERENCE_DIR } from './lib/scenes.mjs';
import { readPng, pixelDiff } from './lib/pixels.mjs';

const CHANNEL_LIMIT = 24;
const MAX_CHANGED_SHARE = 0.005;
const MAX_MEAN = 1.5;

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

for (const name of Object.keys(SCENES)) {
  test(`the ${name} looks as it did`, { timeout: 600000 }, async () => {
    const page = await openScene(browser, name);
    const shot = await shoot(page);
    assert.deepEqual(page.errors, []);
    await page.context().close();
    const diff = pixelDiff(readPng(path.join(REFERENCE_DIR, `${name}.png`)), readPng(shot));
    const changed = diff.over(CHANNEL_LIMIT);
    const where = changed.box ? ` around ${JSON.stringify(changed.box)}` : '';
    if (changed.share > MAX_CHANGED_SHARE || diff.mean > MAX_MEAN) writeFileSync(path.join(os.tmpdir(), `look-${ENGINE}-${name}.png`), shot);
    assert.ok(changed.share <= MAX_CHANGED_SHARE,
      `${(changed.share * 100).toFixed(2)} % of the pixels changed by more than ${CHANNEL_LIMIT}${where} (picture: ${os.tmpdir()}/look-${ENGINE}-${name}.png)`);
    assert.ok(diff.mean <= MAX_MEAN, `mean difference ${diff.mean.toFixed(2)}`);
  });
}
