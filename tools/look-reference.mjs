// Writes the look test's reference pictures (tests/e2e/look.test.mjs) anew: each of the
// console's moments from lib/scenes.mjs, in the engine ENGINE names (chromium unless set), into
// that engine's folder. Run after `make page` (and `make host` for ENGINE=host), only once a
// change to the look is meant, and look at every picture before committing it.
//
//   node tools/look-reference.mjs [scene ...]
//   ENGINE=host node tools/look-reference.mjs
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { launchBrowser, ENGINE } from '../tests/e2e/lib/browser.mjs';
import { openScene, shoot, SCENES, REFERENCE_DIR } from '../tests/e2e/lib/scenes.mjs';

const names = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(SCENES);
for (const name of names) if (!(name in SCENES)) throw new Error(`no scene ${name}: ${Object.keys(SCENES).join(', ')}`);

mkdirSync(REFERENCE_DIR, { recursive: true });
const browser = await launchBrowser();
try {
  for (const name of names) {
    const page = await openScene(browser, name);
    const shot = await shoot(page);
    if (page.errors.length) throw new Error(`${name}: the page reported ${page.errors.map(String).join('; ')}`);
    await page.context().close();
    const file = path.join(REFERENCE_DIR, `${name}.png`);
    writeFileSync(file, shot);
    console.log(`${ENGINE} ${name}: ${path.relative(process.cwd(), file)} (${shot.length.toLocaleString('en')} B)`);
  }
} finally {
  await browser.close();
}
