// VAZAZ inside the real host under Xvfb, driven by real input: a picture dragged from another
// program onto the viewport is what the tool then shows, and a file that is not a picture dropped
// after it is refused with the reason while the picture stays.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { spawn } from 'node:child_process';
import { deflateSync } from 'node:zlib';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, tempHome, launchHost, waitFor } from './lib/desktop.mjs';

const BIN = process.env.QUILLMOR_PAGE_E2E_BIN || 'build/quillmor-page-e2e';
const DRAG_SOURCE = process.env.QUILLMOR_DRAG_SOURCE || 'build/host/drag_source';

/** A width × height RGB PNG holding a diagonal colour ramp. */
function png(width, height) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'latin1'), data]);
    const out = Buffer.alloc(body.length + 8);
    out.writeUInt32BE(data.length, 0);
    body.copy(out, 4);
    out.writeUInt32BE(crc(body), body.length + 4);
    return out;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bits per sample
  header[9] = 2; // RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = y * (width * 3 + 1) + 1 + x * 3;
      rows[p] = Math.round((255 * x) / (width - 1));
      rows[p + 1] = Math.round((255 * y) / (height - 1));
      rows[p + 2] = 128;
    }
  }
  return Buffer.concat([
    Buffer.from('89504e470d0a1a0a', 'hex'),
    chunk('IHDR', header),
    chunk('IDAT', deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

describe('VAZAZ in the desktop host', { skip: (!existsSync(BIN) && `no test build at ${BIN}`) || (!existsSync(DRAG_SOURCE) && 'no drag source helper') }, () => {
  let desktop;
  let home;
  before(async () => {
    desktop = await startDesktop();
    home = tempHome();
  });
  after(async () => {
    await desktop?.stop();
    home?.remove();
  });

  const latest = (host) => [...host.reports].reverse().find((r) => r.what === 'state');
  // Only reports from the `after`th on count, so a state from before an action never answers for it.
  const stateWhere = (host, check, what, timeout = 60000, after = 0) =>
    waitFor(() => host.reports.slice(after).reverse().find((r) => r.what === 'state' && !r.error && check(r)), { what, timeout })
      .catch((error) => { throw new Error(`${error.message}; the page's last state: ${JSON.stringify(latest(host))}`); });

  /** Drags the files from a file-manager-like window onto a point of the page and lets go. */
  async function dropFiles(id, paths, point) {
    const source = spawn(DRAG_SOURCE, paths, { env: desktop.env, stdio: 'ignore' });
    try {
      const sourceId = await waitFor(() => desktop.findWindow('drag source'), { what: 'the drag source' });
      const src = desktop.geometry(sourceId);
      const win = desktop.geometry(id);
      const from = { x: src.x + 60, y: src.y + 60 };
      const to = { x: win.x + point.x, y: win.y + point.y };
      desktop.xdotool('mousemove', String(from.x), String(from.y), 'mousedown', '1');
      for (let step = 1; step <= 20; step++) {
        desktop.xdotool('mousemove', String(Math.round(from.x + ((to.x - from.x) * step) / 20)), String(Math.round(from.y + ((to.y - from.y) * step) / 20)));
        await sleep(40);
      }
      // A last move on the spot, so the target has answered the position before the drop.
      await sleep(300);
      desktop.xdotool('mousemove', String(to.x + 1), String(to.y));
      await sleep(300);
      desktop.xdotool('mouseup', '1');
      await sleep(500);
    } finally {
      source.kill();
      await waitFor(() => !desktop.findWindow('drag source'), { what: 'the drag source to close' }).catch(() => {});
    }
  }

  it('a picture dropped on the viewport is loaded; a file that is not one is refused and the picture stays', async () => {
    const files = join(home.dir, 'drop');
    mkdirSync(files, { recursive: true });
    writeFileSync(join(files, 'ramp.png'), png(64, 48));
    writeFileSync(join(files, 'notes.txt'), 'not a picture\n');

    const host = launchHost(BIN, desktop, home.dir);
    try {
      const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: 'the window; ' + host.stderr });
      await stateWhere(host, (s) => s.gate, 'the gate', 240000);
      desktop.xdotool('windowactivate', '--sync', id);
      desktop.xdotool('type', '--delay', '40', 'run quill');
      desktop.xdotool('key', 'Return');
      const booted = await stateWhere(host, (s) => s.consoleReady && !s.booting && s.module === 'red3o' && s.vazaz.at.vazazSwitch,
        'the boot to end', 240000);

      let seen = host.reports.length;
      desktop.xdotool('mousemove', String(desktop.geometry(id).x + booted.vazaz.at.vazazSwitch.x),
        String(desktop.geometry(id).y + booted.vazaz.at.vazazSwitch.y), 'click', '1');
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
      await dropFiles(id, [join(files, 'notes.txt')], latest(host).vazaz.at.drop);
      const refused = await stateWhere(host, (s) => /^ERROR: /.test(s.vazaz.readout), 'the refusal', 60000, seen);
      assert.equal(refused.vazaz.readout, 'ERROR: NOT AN IMAGE: notes.txt — KEPT THE CURRENT IMAGE');
      assert.equal(refused.vazaz.hasImage, true, 'the picture stays');
    } finally {
      await host.kill();
    }
  });
});
