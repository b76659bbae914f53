// End-to-end tests of the real host binary in a real window under Xvfb + openbox. The test build
// embeds tests/host/page through the same page store and reports on its console.
import { describe, it, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, launchHost, tempHome, waitFor, SCREEN } from './lib/desktop.mjs';

const BIN = process.env.QUILLMOR_E2E_BIN || 'build/quillmor-e2e';

describe('desktop host', { skip: !existsSync(BIN) && `no test build at ${BIN}` }, () => {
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

  async function openHost() {
    const host = launchHost(BIN, desktop, home.dir);
    const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: 'the window; ' + host.stderr });
    return { host, id };
  }

  async function closeWithAltF4(host, id) {
    desktop.xdotool('windowactivate', '--sync', id);
    desktop.xdotool('key', 'alt+F4');
    const result = await Promise.race([host.exited, sleep(10000).then(() => null)]);
    if (!result) await host.kill();
    return result;
  }

  it('opens one undecorated, centred 1600×900 window that is black until the page paints', async () => {
    const { host, id } = await openHost();
    try {
      const first = desktop.geometry(id);
      const firstLook = desktop.look(first);
      assert.deepEqual({ width: first.width, height: first.height }, { width: 1600, height: 900 });
      assert.deepEqual({ x: first.x, y: first.y },
        { x: (SCREEN.width - 1600) / 2, y: (SCREEN.height - 900) / 2 });
      assert.equal(firstLook.max, 0, 'every pixel black before the page paints');
      assert.match(desktop.prop(id, '_NET_FRAME_EXTENTS'), /= 0, 0, 0, 0/);
      assert.match(desktop.prop(id, 'WM_NORMAL_HINTS'), /minimum size: 1280 by 720/);
      assert.match(desktop.prop(id, '_NET_WM_ICON'), /Icon \(32 x 32\)/);
      assert.match(desktop.prop(id, 'WM_NAME'), /"QUILLMOR"/);

      await host.report('painted');
      const painted = desktop.look({ x: first.x + 700, y: first.y + 400, width: 100, height: 100 });
      assert.deepEqual(painted.mean, { r: 255, g: 0, b: 0 }, 'the page paints over the whole view');
    } finally {
      await host.kill();
    }
  });

  it('gives the page its bridge: permitted calls resolve, refused ones reject with the exact text', async () => {
    const { host } = await openHost();
    try {
      const r = await host.report('selftest');
      assert.equal(r.hostSeenFirst, 'object', '__HOST__ exists before the page\'s first script');
      assert.equal(r.origin, 'quillmor://app');
      assert.equal(r.secure, true);
      assert.deepEqual(r.name, { ok: true, value: 'QUILLMOR' });
      assert.deepEqual(r.version, { ok: true, value: '0.1.0' });
      assert.deepEqual(r.decorated, { ok: true, value: false });
      assert.deepEqual(r.innerSize, { ok: true, value: { width: 1600, height: 900 } });
      assert.deepEqual(r.windows, { ok: true, value: ['main'] });
      assert.deepEqual(r.logRefused, { ok: false, error: 'Command log.log not allowed by ACL' });
      assert.deepEqual(r.unknownRefused, { ok: false, error: 'Command window.close not allowed by ACL' });
      assert.deepEqual(r.wrongKey, { timeout: true }, 'a call with a wrong key is never answered');
      assert.deepEqual(r.subframe, { ok: false, error: 'Command app.name not allowed by ACL' });
      assert.deepEqual(r.fetched, { status: 200, type: 'text/html', sameAsPage: true });
      assert.deepEqual(r.events, [{ n: 7 }]);
    } finally {
      await host.kill();
    }
  });

  it('moves the window from the drag strip only, and switches fullscreen and decorations in order', async () => {
    const { host, id } = await openHost();
    try {
      await host.report('painted');
      desktop.xdotool('windowactivate', '--sync', id);
      const start = desktop.geometry(id);

      // A press on the strip's child does not move the window and reaches the page.
      desktop.xdotool('mousemove', String(start.x + 10), String(start.y + 10), 'mousedown', '1');
      desktop.xdotool('mousemove', String(start.x + 110), String(start.y + 60));
      desktop.xdotool('mouseup', '1');
      await host.report('child-mousedown');
      await sleep(300);
      assert.deepEqual(desktop.geometry(id), start);

      // A secondary press on the strip does not move it either.
      desktop.xdotool('mousemove', String(start.x + 800), String(start.y + 20), 'mousedown', '3');
      desktop.xdotool('mousemove', String(start.x + 900), String(start.y + 80));
      desktop.xdotool('mouseup', '3');
      await sleep(300);
      assert.deepEqual(desktop.geometry(id), start);

      // A primary press on the strip itself starts the system's move.
      const beforePrimary = host.reports.length;
      desktop.xdotool('mousemove', String(start.x + 800), String(start.y + 20), 'mousedown', '1');
      await sleep(300);
      for (let step = 1; step <= 10; step++) {
        desktop.xdotool('mousemove', String(start.x + 800 - step * 10), String(start.y + 20 + step * 5));
        await sleep(30);
      }
      desktop.xdotool('mouseup', '1');
      const moved = await waitFor(() => {
        const g = desktop.geometry(id);
        return g.x !== start.x && g;
      }, { what: 'the window to move' });
      assert.deepEqual({ dx: moved.x - start.x, dy: moved.y - start.y }, { dx: -100, dy: 50 });
      assert.ok(host.reports.some((r) => r.what === 'strip-mousedown-reached-page'), 'a secondary press reaches the page');
      assert.ok(!host.reports.slice(beforePrimary).some((r) => r.what === 'strip-mousedown-reached-page'),
        'the marker handler stops the press from reaching the page');
      await host.report('moved');

      // Fullscreen covers the screen; leaving it and dropping decorations returns the window.
      let seen = host.reports.length;
      desktop.xdotool('key', 'f');
      await host.report('key', { after: seen });
      await waitFor(() => desktop.geometry(id).width === SCREEN.width, { what: 'fullscreen' });
      assert.deepEqual(desktop.geometry(id), { x: 0, y: 0, ...SCREEN });
      seen = host.reports.length;
      desktop.xdotool('key', 'w');
      assert.deepEqual((await host.report('key', { after: seen })).ok, true);
      await waitFor(() => desktop.geometry(id).width === 1600, { what: 'windowed again' });
      seen = host.reports.length;
      desktop.xdotool('key', 's');
      const state = await host.report('state', { after: seen });
      assert.equal(state.fullscreen, false);
      assert.equal(state.decorated, false);
    } finally {
      await host.kill();
    }
  });

  it('saves downloads into the download folder without overwriting, and never leaves the app', async () => {
    const downloads = join(home.dir, 'Downloads');
    mkdirSync(downloads, { recursive: true });
    writeFileSync(join(downloads, 'saved.txt'), 'already here\n');
    const { host, id } = await openHost();
    try {
      await host.report('painted');
      desktop.xdotool('windowactivate', '--sync', id);
      desktop.xdotool('key', 'd');
      const saved = join(downloads, 'saved (1).txt');
      await waitFor(() => existsSync(saved) && readFileSync(saved, 'utf8') === 'saved by the page\n',
        { what: 'the download; ' + host.stderr });
      assert.equal(readFileSync(join(downloads, 'saved.txt'), 'utf8'), 'already here\n');

      // Following an outside link is refused; a reload keeps the bridge working with the same key.
      desktop.xdotool('key', 'l');
      await sleep(800);
      let seen = host.reports.length;
      desktop.xdotool('key', 'r');
      const again = await host.report('selftest', { after: seen });
      assert.equal(again.href, 'quillmor://app/index.html');
      assert.deepEqual(again.name, { ok: true, value: 'QUILLMOR' });
      assert.deepEqual(again.logRefused, { ok: false, error: 'Command log.log not allowed by ACL' });
    } finally {
      await host.kill();
    }
  });

  it('exits 0 when the window is closed, and what the page stored survives a restart', async () => {
    const fresh = tempHome();
    const open = async () => {
      const host = launchHost(BIN, desktop, fresh.dir);
      const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: 'the window' });
      return { host, id };
    };
    try {
      const first = await open();
      assert.equal((await first.host.report('selftest')).runs, 1);
      assert.deepEqual(await closeWithAltF4(first.host, first.id), { code: 0, signal: null });
      assert.ok(existsSync(join(fresh.dir, 'data', 'com.duziruredazader.quillmor')), 'data folder named by the identifier');

      const second = await open();
      assert.equal((await second.host.report('selftest')).runs, 2);
      // SIGTERM closes the window the normal way too.
      second.host.proc.kill('SIGTERM');
      assert.deepEqual(await second.host.exited, { code: 0, signal: null });

      const third = await open();
      assert.equal((await third.host.report('selftest')).runs, 3);
      await third.host.kill();
    } finally {
      fresh.remove();
    }
  });

  it('fails with one line on stderr and a failure status when there is no display', async () => {
    const host = launchHost(BIN, { env: { ...process.env, DISPLAY: '', WAYLAND_DISPLAY: '' } }, home.dir);
    const { code } = await host.exited;
    assert.notEqual(code, 0);
    const lines = host.stderr.trim().split('\n');
    assert.equal(lines.length, 1, host.stderr);
    assert.match(lines[0], /^quillmor: cannot open the display/);
  });
});
