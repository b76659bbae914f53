// VAZAZ inside the real host under Xvfb, driven by real input: a picture dragged from another
// program onto the viewport is what the tool then shows, and a file that is not a picture dropped
// after it is refused with the reason while the picture stays; a photograph dropped last has its
// ASCII art from the reduced JPEG decode, which the host's engine has only as our own. What the
// host cannot hand over (a folder, links to endless devices, a file far too large) says why on
// the drop zone at once.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, symlinkSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { desktopForTests, latestState, stateWhere } from './lib/desktop.mjs';
import { bootConsole, clickAt, dropOnPage, rampPng as png } from './lib/shipped-page.mjs';

const BIN = process.env.QUILLMOR_PAGE_E2E_BIN || 'build/quillmor-page-e2e';
const DRAG_SOURCE = process.env.QUILLMOR_DRAG_SOURCE || 'build/host/drag_source';

describe('VAZAZ in the desktop host', { skip: (!existsSync(BIN) && `no test build at ${BIN}`) || (!existsSync(DRAG_SOURCE) && 'no drag source helper') }, () => {
  const { desktop, home, open } = desktopForTests(BIN);
  const dropFiles = (id, paths, point) => dropOnPage(desktop, DRAG_SOURCE, id, paths, point);

  it('a picture dropped on the viewport is loaded; a file that is not one is refused and the picture stays', async () => {
    const files = join(home.dir, 'drop');
    mkdirSync(files, { recursive: true });
    writeFileSync(join(files, 'ramp.png'), png(64, 48));
    writeFileSync(join(files, 'notes.txt'), 'not a picture\n');

    const { host, id } = await open();
    try {
      const booted = await bootConsole(desktop, host, id);

      let seen = host.reports.length;
      clickAt(desktop, id, booted.vazaz.at.vazazSwitch);
      const shown = await stateWhere(host, (s) => s.module === 'impro' && !s.loading && s.vazaz.at.drop,
        'the VAZAZ page', 60000, seen);
      assert.equal(shown.vazaz.hasImage, false);
      assert.equal(shown.vazaz.readout, 'AWAITING IMAGE');

      seen = host.reports.length;
      await dropFiles(id, [join(files, 'ramp.png')], shown.vazaz.at.drop);
      const loaded = await stateWhere(host, (s) => s.vazaz.hasImage && /^64×48 · /.test(s.vazaz.readout),
        'the dropped picture on the DITHER view', 60000, seen);
      assert.match(loaded.vazaz.readout, /^64×48 · BAYER8 · DUO 2L · BLOCK 6 · \d+ MS$/);

      seen = host.reports.length;
      await dropFiles(id, [join(files, 'notes.txt')], latestState(host).vazaz.at.drop);
      const refused = await stateWhere(host, (s) => /^ERROR: /.test(s.vazaz.readout), 'the refusal', 60000, seen);
      assert.equal(refused.vazaz.readout, 'ERROR: NOT AN IMAGE: notes.txt — KEPT THE CURRENT IMAGE');
      assert.equal(refused.vazaz.hasImage, true, 'the picture stays');

      // The page readied its JPEG decoder when it came up, with its WebAssembly loops.
      const warm = await stateWhere(host, (s) => s.vazaz.warm !== null, 'the decoder\'s warm-up', 60000);
      assert.deepEqual([warm.vazaz.warm, warm.vazaz.wasm], [24, true]);
      execFileSync('convert', ['-size', '1920x1080', 'gradient:navy-orange', '-quality', '90', join(files, 'photo.jpg')]);
      seen = host.reports.length;
      await dropFiles(id, [join(files, 'photo.jpg')], latestState(host).vazaz.at.drop);
      const photo = await stateWhere(host, (s) => /^1920×1080 · /.test(s.vazaz.readout) && s.vazaz.ascii, 'the photograph', 60000, seen);
      assert.deepEqual(photo.vazaz.ascii, { cols: 100, rows: 34, reduced: true });
      // Decoded on the worker: this engine's createImageBitmap decodes on the thread that calls it.
      assert.equal(photo.vazaz.decodedOn, 'worker');
    } finally {
      await host.kill();
    }
  });

  it('a folder, links to /dev/zero and /dev/urandom and a 3 GB file dropped on the viewport each say why at once; the picture stays', async (t) => {
    const files = join(home.dir, 'hostile');
    mkdirSync(join(files, 'photos'), { recursive: true });
    writeFileSync(join(files, 'photos', 'inside.png'), png(8, 8));
    writeFileSync(join(files, 'ramp.png'), png(64, 48));
    symlinkSync('/dev/zero', join(files, 'zero.jpg'));
    symlinkSync('/dev/urandom', join(files, 'noise'));
    writeFileSync(join(files, 'huge.jpg'), Buffer.from('ffd8ffe0', 'hex'));
    truncateSync(join(files, 'huge.jpg'), 3 * 2 ** 30);

    const { host, id } = await open();
    try {
      const booted = await bootConsole(desktop, host, id);
      let seen = host.reports.length;
      clickAt(desktop, id, booted.vazaz.at.vazazSwitch);
      const shown = await stateWhere(host, (s) => s.module === 'impro' && !s.loading && s.vazaz.at.drop, 'the VAZAZ page', 60000, seen);
      seen = host.reports.length;
      await dropFiles(id, [join(files, 'ramp.png')], shown.vazaz.at.drop);
      await stateWhere(host, (s) => s.vazaz.hasImage && /^64×48 · /.test(s.vazaz.readout), 'the dropped picture', 60000, seen);

      const cases = [
        ['photos', 'ERROR: A FOLDER, NOT A FILE: photos — KEPT THE CURRENT IMAGE'],
        ['zero.jpg', 'ERROR: NOT A REGULAR FILE: zero.jpg — KEPT THE CURRENT IMAGE'],
        ['noise', 'ERROR: NOT A REGULAR FILE: noise — KEPT THE CURRENT IMAGE'],
        ['huge.jpg', 'ERROR: FILE TOO LARGE (3.0 GB, AT MOST 64 MB): huge.jpg — KEPT THE CURRENT IMAGE'],
      ];
      const waited = [];
      for (const [name, line] of cases) {
        seen = host.reports.length;
        await dropFiles(id, [join(files, name)], latestState(host).vazaz.at.drop);
        // The drop helper lets go half a second before it returns: the line is there a moment later.
        const returned = Date.now();
        const refused = await stateWhere(host, (s) => /^ERROR: /.test(s.vazaz.readout), `the refusal of ${name}`, 1000, seen);
        waited.push(`${name} ${Date.now() - returned} ms`);
        assert.equal(refused.vazaz.readout, line);
        assert.equal(refused.vazaz.hasImage, true, 'the picture stays');
      }
      t.diagnostic(`refusals there after the drop helper returned: ${waited.join(', ')}`);
    } finally {
      await host.kill();
    }
  });
});
