// Exports inside the real host under Xvfb, pressed with real clicks: RED3O's GIF and VAZAZ's two
// PNGs land in the download folder (a numbered copy beside a file of the same name) and the
// readout names the file only once it is there; a save into a folder that cannot take it says so
// on the readout and leaves nothing behind.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import pngjs from 'pngjs';
import { desktopForTests, latestState, stateWhere } from './lib/desktop.mjs';
import { bootConsole, clickAt, clickUntil, dropOnPage, rampPng } from './lib/shipped-page.mjs';

const { PNG } = pngjs;

const BIN = process.env.QUILLMOR_PAGE_E2E_BIN || 'build/quillmor-page-e2e';
const DRAG_SOURCE = process.env.QUILLMOR_DRAG_SOURCE || 'build/host/drag_source';

// What the system says when a file cannot be made, in the words of strerror, by error code.
const REFUSALS = { EACCES: 'PERMISSION DENIED', EPERM: 'OPERATION NOT PERMITTED', EROFS: 'READ-ONLY FILE SYSTEM' };

/** Why `dir` takes no new file (a code of REFUSALS), or null when it does. */
function refusal(dir) {
  try {
    writeFileSync(join(dir, '.probe'), '');
    rmSync(join(dir, '.probe'));
    return null;
  } catch (error) {
    return error.code;
  }
}

/**
 * Makes `dir` refuse new files: no write permission, and where that does not bind (root) the
 * immutable attribute. Returns how to undo it and the refusal's words, or null when neither
 * holds here.
 */
function refuseFiles(dir) {
  const undo = () => {
    try { execFileSync('chattr', ['-i', dir], { stdio: 'ignore' }); } catch { /* never set */ }
    chmodSync(dir, 0o755);
  };
  chmodSync(dir, 0o555);
  let code = refusal(dir);
  if (!code) {
    try { execFileSync('chattr', ['+i', dir], { stdio: 'ignore' }); } catch { /* not on this file system */ }
    code = refusal(dir);
  }
  if (REFUSALS[code]) return { undo, why: REFUSALS[code] };
  undo();
  return null;
}

describe('exports in the desktop host', { skip: (!existsSync(BIN) && `no test build at ${BIN}`) || (!existsSync(DRAG_SOURCE) && 'no drag source helper') }, () => {
  const { desktop, home, open } = desktopForTests(BIN);

  it('the GIF and both PNGs are in the download folder when the readout says SAVED; a folder that takes no file gets none and the readout says why', async () => {
    const downloads = join(home.dir, 'Downloads');
    mkdirSync(downloads, { recursive: true });
    const taken = 'ramp-bayer8-duo2-block6-64x48.png';
    writeFileSync(join(downloads, taken), 'already here\n');
    const files = join(home.dir, 'drop');
    mkdirSync(files, { recursive: true });
    writeFileSync(join(files, 'ramp.png'), rampPng(64, 48));

    const { host, id } = await open();
    // The readout's verdict on the save a click started: a SAVED or ERROR line other than the one before.
    async function press(point, readoutOf, what) {
      const seen = host.reports.length;
      const before = readoutOf(latestState(host));
      clickAt(desktop, id, point);
      const done = await stateWhere(host, (s) => readoutOf(s) !== before && /^(SAVED|ERROR)/.test(readoutOf(s)), what, 60000, seen);
      return readoutOf(done);
    }
    const decoded = (name) => PNG.sync.read(readFileSync(join(downloads, name)));
    try {
      await bootConsole(desktop, host, id);

      // RED3O: the GIF's link, clicked by the user, saves through the same path.
      let seen = host.reports.length;
      clickAt(desktop, id, latestState(host).red3o.at.render);
      const rendered = await stateWhere(host, (s) => /^DONE · /.test(s.red3o.readout) && s.red3o.at.save, 'the rendered GIF', 240000, seen);
      const gifLine = await press(rendered.red3o.at.save, (s) => s.red3o.readout, 'the GIF saved');
      const gif = /^SAVED (quillmor-red3o-\d+x\d+-\d+f\.gif)$/.exec(gifLine);
      assert.ok(gif, gifLine);
      assert.equal(readFileSync(join(downloads, gif[1])).subarray(0, 6).toString('latin1'), 'GIF89a');

      seen = host.reports.length;
      clickAt(desktop, id, latestState(host).vazaz.at.vazazSwitch);
      const shown = await stateWhere(host, (s) => s.module === 'impro' && !s.loading && s.vazaz.at.drop, 'the VAZAZ page', 60000, seen);
      seen = host.reports.length;
      await dropOnPage(desktop, DRAG_SOURCE, id, [join(files, 'ramp.png')], shown.vazaz.at.drop);
      const loaded = await stateWhere(host, (s) => /^64×48 · /.test(s.vazaz.readout) && s.vazaz.at.ditherExport,
        'the picture on the DITHER view', 60000, seen);

      // DITHER: the name is taken, so the file is a numbered copy, and the readout names the copy.
      const ditherLine = await press(loaded.vazaz.at.ditherExport, (s) => s.vazaz.readout, 'the DITHER PNG saved');
      assert.equal(ditherLine, 'SAVED ramp-bayer8-duo2-block6-64x48 (1).png');
      const dither = decoded('ramp-bayer8-duo2-block6-64x48 (1).png');
      assert.deepEqual([dither.width, dither.height], [64, 48]);
      assert.equal(readFileSync(join(downloads, taken), 'utf8'), 'already here\n', 'the file that was there is kept');

      // ASCII: the art drawn in 6 × 10 pixel cells with an 8 pixel margin.
      const art = await clickUntil(host, (point) => clickAt(desktop, id, point), loaded.vazaz.at.asciiTab,
        (s) => /^\d+×\d+ · CLASSIC/.test(s.vazaz.asciiReadout) && s.vazaz.at.asciiExport, 'the ASCII view');
      const [cols, rows] = /^(\d+)×(\d+)/.exec(art.vazaz.asciiReadout).slice(1).map(Number);
      const asciiName = `ramp-ascii-classic-mono-${cols}x${rows}.png`;
      assert.equal(await press(art.vazaz.at.asciiExport, (s) => s.vazaz.asciiReadout, 'the ASCII PNG saved'), `SAVED ${asciiName}`);
      const ascii = decoded(asciiName);
      assert.deepEqual([ascii.width, ascii.height], [Math.ceil(cols * 6) + 16, rows * 10 + 16]);

      // Saves that cannot be made: each says why on the readout and leaves no file of its own.
      const saved = readdirSync(downloads).sort();
      renameSync(downloads, `${downloads}.kept`);
      const failures = [
        {
          what: 'the download folder is a file',
          make: () => {
            writeFileSync(downloads, 'not a folder\n');
            return { undo: () => rmSync(downloads), why: 'CANNOT MAKE THE DOWNLOAD FOLDER: NOT A DIRECTORY' };
          },
          left: () => assert.equal(readFileSync(downloads, 'utf8'), 'not a folder\n'),
        },
        {
          what: 'the download folder takes no new files',
          make: () => {
            mkdirSync(downloads);
            const refused = refuseFiles(downloads);
            if (!refused) rmSync(downloads, { recursive: true });
            return refused && {
              undo: () => { refused.undo(); rmSync(downloads, { recursive: true }); },
              why: `CANNOT WRITE INTO THE DOWNLOAD FOLDER: ${refused.why}`,
            };
          },
          left: () => assert.deepEqual(readdirSync(downloads), []),
        },
      ];
      for (const failure of failures) {
        const made = failure.make();
        if (!made) {
          process.stderr.write(`# skipped "${failure.what}": no way to refuse files here\n`);
          continue;
        }
        try {
          const line = await press(art.vazaz.at.asciiExport, (s) => s.vazaz.asciiReadout, `the readout when ${failure.what}`);
          assert.equal(line, `ERROR: NOT SAVED: ${asciiName} — ${made.why}`, failure.what);
          failure.left();
        } finally {
          made.undo();
        }
      }
      renameSync(`${downloads}.kept`, downloads);
      assert.deepEqual(readdirSync(downloads).sort(), saved, 'nothing was saved elsewhere in the meantime');
    } finally {
      await host.kill();
    }
  });
});
