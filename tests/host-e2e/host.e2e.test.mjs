// End-to-end tests of the real host binary in a real window under Xvfb + openbox. The test build
// embeds tests/host-e2e/page through the same page store and reports on its console.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { desktopForTests, dragFiles, launchHost, tempHome, waitFor, SCREEN } from './lib/desktop.mjs';

const BIN = process.env.QUILLMOR_E2E_BIN || 'build/quillmor-e2e';
const DRAG_SOURCE = process.env.QUILLMOR_DRAG_SOURCE || 'build/host/drag_source';
const BAD_CONFIG_BIN = process.env.QUILLMOR_BAD_CONFIG_BIN || 'build/host/quillmor-bad-config';

describe('desktop host', { skip: !existsSync(BIN) && `no test build at ${BIN}` }, () => {
  const { desktop, home, open: openHost } = desktopForTests(BIN);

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
        await sleep(30); // real X motion at a hand's pace, each step its own event for the window manager's move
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

      // A double press on the strip maximizes the window, another one restores it.
      const restored = desktop.geometry(id);
      desktop.xdotool('mousemove', String(restored.x + 800), String(restored.y + 20), 'click', '--repeat', '2', '--delay', '80', '1');
      await waitFor(() => desktop.geometry(id).width === SCREEN.width, { what: 'maximized' });
      let seen = host.reports.length;
      desktop.xdotool('key', 'm');
      assert.equal((await host.report('maximized', { after: seen })).value, true);
      await sleep(800); // past the double-click time, or these presses would count as a third and fourth
      desktop.xdotool('mousemove', '800', '20', 'click', '--repeat', '2', '--delay', '80', '1');
      await waitFor(() => desktop.geometry(id).width === 1600, { what: 'restored' });
      assert.deepEqual(desktop.geometry(id), restored);

      // Fullscreen covers the screen; leaving it and dropping decorations returns the window.
      seen = host.reports.length;
      desktop.xdotool('key', 'f');
      assert.deepEqual((await host.report('key', { after: seen })).value, true, 'fullscreen by the time the call resolves');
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

      // Following an outside link is refused, and so is replacing the page with a data: document
      // (which used to save it into Downloads); the app stays, nothing is saved.
      for (const key of ['l', 't']) {
        desktop.xdotool('key', key);
        await sleep(800);
      }
      // about:blank commits before anything can stop it: the app comes back in its place.
      let seen = host.reports.length;
      desktop.xdotool('key', 'b');
      const back = await host.report('selftest', { after: seen, timeout: 60000 });
      assert.equal(back.href, 'quillmor://app/index.html');
      assert.match(host.stderr, /the page was replaced by about:blank; loading the app again/);
      desktop.xdotool('windowactivate', '--sync', id);
      let probe = host.reports.length;
      desktop.xdotool('key', 's');
      await host.report('state', { after: probe });
      assert.deepEqual(readdirSync(downloads).sort(), ['saved (1).txt', 'saved.txt']);
      assert.match(host.stderr, /refused to replace the page with data:text\/html/);
      // A reload keeps the bridge working with the same key.
      seen = host.reports.length;
      desktop.xdotool('key', 'r');
      const again = await host.report('selftest', { after: seen });
      assert.equal(again.href, 'quillmor://app/index.html');
      assert.deepEqual(again.name, { ok: true, value: 'QUILLMOR' });
      assert.deepEqual(again.logRefused, { ok: false, error: 'Command log.log not allowed by ACL' });
    } finally {
      await host.kill();
    }
  });

  it('keeps WebKit\'s own menu and zoom away, and sends outside links to the default browser', async () => {
    // A stand-in browser registered the way desktops do, recording what it is asked to open.
    const opened = join(home.dir, 'opened.txt');
    mkdirSync(join(home.dir, 'data', 'applications'), { recursive: true });
    mkdirSync(join(home.dir, 'config'), { recursive: true });
    writeFileSync(join(home.dir, 'data', 'applications', 'fake-browser.desktop'), [
      '[Desktop Entry]', 'Type=Application', 'Name=Fake Browser',
      `Exec=sh -c 'echo "$1" >> ${opened}' sh %u`,
      'MimeType=x-scheme-handler/http;x-scheme-handler/https;', ''].join('\n'));
    writeFileSync(join(home.dir, 'config', 'mimeapps.list'), [
      '[Default Applications]', 'x-scheme-handler/http=fake-browser.desktop',
      'x-scheme-handler/https=fake-browser.desktop', ''].join('\n'));
    const { host, id } = await openHost();
    try {
      await host.report('painted');
      desktop.xdotool('windowactivate', '--sync', id);
      const win = desktop.geometry(id);

      desktop.xdotool('mousemove', String(win.x + 700), String(win.y + 400), 'click', '3');
      await sleep(700);
      assert.deepEqual(desktop.look({ x: win.x + 700, y: win.y + 400, width: 150, height: 200 }).mean, { r: 255, g: 0, b: 0 },
        'no context menu drawn over the page');
      desktop.xdotool('key', 'Escape');

      desktop.xdotool('key', 'ctrl+plus', 'ctrl+plus', 'ctrl+minus', 'ctrl+minus', 'ctrl+minus', 'ctrl+0');
      desktop.xdotool('keydown', 'ctrl', 'click', '4', 'click', '4', 'click', '5', 'keyup', 'ctrl');
      let seen = host.reports.length;
      desktop.xdotool('key', 'z');
      const zoom = await host.report('zoom', { after: seen });
      assert.deepEqual({ innerWidth: zoom.innerWidth, dpr: zoom.dpr, scale: zoom.scale }, { innerWidth: 1600, dpr: 1, scale: 1 });

      desktop.xdotool('key', 'o');
      desktop.xdotool('key', 'a');
      await waitFor(() => existsSync(opened) && readFileSync(opened, 'utf8').split('\n').filter(Boolean).length >= 2,
        { what: 'the browser to be asked; ' + host.stderr });
      assert.deepEqual(readFileSync(opened, 'utf8').split('\n').filter(Boolean).sort(),
        ['https://example.com/followed', 'https://example.com/opened']);
      assert.equal(desktop.x('xdotool', 'search', '--onlyvisible', '--name', '.').trim().split('\n')
        .filter((w) => /QUILLMOR/.test(desktop.prop(w, 'WM_NAME'))).length, 1, 'no second window');
      seen = host.reports.length;
      desktop.xdotool('key', 's');
      await host.report('state', { after: seen }); // the page is still the app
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

  it('hands files dropped on the window to the page\'s own drop handling, at the pointer', { skip: !existsSync(DRAG_SOURCE) && 'no drag source helper' }, async () => {
    const files = join(home.dir, 'drop');
    mkdirSync(files, { recursive: true });
    writeFileSync(join(files, 'notes.txt'), 'dropped text\n');
    writeFileSync(join(files, 'pixel.png'), Buffer.from(
      '89504e470d0a1a0a0000000d4948445200000001000000010806000000', 'hex'));
    const { host, id } = await openHost();
    try {
      await host.report('painted');
      const win = desktop.geometry(id);
      // Dragged to the middle of the page's drop zone (600,300 400×300 in the page).
      await dragFiles(desktop, DRAG_SOURCE, [join(files, 'notes.txt'), join(files, 'pixel.png')],
        { x: win.x + 800, y: win.y + 450 }, { ready: () => host.report('dragenter') });
      const drop = await host.report('drop');
      assert.equal(drop.target, 'dropzone');
      assert.deepEqual({ x: drop.x, y: drop.y }, { x: 800, y: 450 });
      assert.deepEqual(drop.files.map(({ name, size }) => ({ name, size })),
        [{ name: 'notes.txt', size: 13 }, { name: 'pixel.png', size: 29 }]);
      assert.equal(drop.files[0].text, 'dropped text\n');
      assert.equal(drop.files[1].type, 'image/png');
      const hostDrop = await waitFor(() => host.reports.find((r) => r.what === 'hostevent' && r.name === 'drag.drop'), { what: 'drag.drop event' });
      assert.deepEqual(hostDrop.payload.paths, [join(files, 'notes.txt'), join(files, 'pixel.png')]);
      assert.deepEqual(hostDrop.payload.position, { x: 800, y: 450 });
      assert.equal(desktop.geometry(id).x, win.x, 'the window stays where it was');
    } finally {
      await host.kill();
    }
  });

  it('chooses its compositing path at start and says why in one line; a switch or the environment forces it', async () => {
    // Xvfb has no GPU buffers to take (no DRI3, usually no /dev/dri): the host picks software.
    const cases = [
      { args: [], env: {}, mode: 'software', line: /^quillmor: compositing: software \((no GPU render node in \/dev\/dri|the X server takes no GPU buffers \(no DRI3\))\); decided in [\d.]+ ms$/ },
      { args: ['--gpu-compositing'], env: {}, mode: 'gpu', line: /^quillmor: compositing: gpu \(forced by --gpu-compositing\);/ },
      { args: [], env: { QUILLMOR_COMPOSITING: 'gpu' }, mode: 'gpu', line: /^quillmor: compositing: gpu \(forced by QUILLMOR_COMPOSITING=gpu\);/ },
      { args: ['--software-compositing'], env: { QUILLMOR_COMPOSITING: 'gpu' }, mode: 'software', line: /^quillmor: compositing: software \(forced by --software-compositing\);/ },
    ];
    for (const { args, env, mode, line } of cases) {
      const host = launchHost(BIN, desktop, home.dir, env, args);
      try {
        const r = await host.report('selftest');
        assert.deepEqual(r.name, { ok: true, value: 'QUILLMOR' }, 'the page runs on either path');
        assert.equal(r.compositing, mode, 'the page is told which');
        await host.report('painted');
        const lines = host.stderr.split('\n').filter((l) => l.includes('compositing'));
        assert.equal(lines.length, 1, host.stderr);
        assert.match(lines[0], line);
      } finally {
        await host.kill();
      }
    }
    const bad = launchHost(BIN, desktop, home.dir, {}, ['--fast']);
    assert.equal((await bad.exited).code, 2);
    assert.equal(bad.stderr, 'quillmor: unknown argument --fast (known: --gpu-compositing, --software-compositing)\n');
  });

  it('answers every operation called with hostile arguments, from a folder and $HOME whose names are not UTF-8', async () => {
    // Names as old archives leave them: Latin-1 bytes that are not UTF-8. Node cannot spell such
    // paths in a string, so a shell makes the folder, goes there and sets $HOME to it.
    const base = join(home.dir, 'latin1');
    mkdirSync(base, { recursive: true });
    const script = 'd="$(printf "%s/caf\\351 \\377" "$1")"; mkdir -p "$d/Downloads" && cd "$d" && ' +
      'unset XDG_DATA_HOME XDG_CACHE_HOME XDG_CONFIG_HOME && HOME="$d" exec "$2"';
    const host = launchHost('sh', desktop, home.dir, {}, ['-c', script, 'sh', base, resolve(BIN)]);
    try {
      const selftest = await host.report('selftest', { timeout: 60000 });
      assert.deepEqual(selftest.name, { ok: true, value: 'QUILLMOR' });
      const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: 'the window' });
      desktop.xdotool('windowactivate', '--sync', id);
      let seen = host.reports.length;
      desktop.xdotool('key', 'h');
      const strings = await host.report('hoststrings', { after: seen });
      const home8 = `${base}/caf\uFFFD \uFFFD`;
      assert.deepEqual(strings.dirs.home, { ok: true, value: home8 });
      assert.deepEqual(strings.dirs.appData, { ok: true, value: `${home8}/.local/share/com.duziruredazader.quillmor` });
      assert.deepEqual(strings.dirs.download, { ok: true, value: `${home8}/Downloads` });
      assert.deepEqual(strings.resolved, { ok: true, value: `${home8}/x` });
      assert.equal(strings.monitor.ok, true);

      seen = host.reports.length;
      desktop.xdotool('key', 'j');
      const faults = await host.report('faults', { after: seen, timeout: 240000 });
      assert.deepEqual(faults.unsettled, [], 'every call settles');
      assert.deepEqual(faults.noText, [], 'every rejection carries a text');
      assert.ok(faults.planned > 800, 'every operation with every kind of argument');
      assert.equal(faults.calls, faults.planned, 'the whole sweep ran');
      assert.match(faults.texts.deep.error, /^call arguments (cannot be sent|nested deeper than 64 levels)/);
      assert.deepEqual(faults.texts.deeper70, { ok: false, error: 'call arguments nested deeper than 64 levels' });
      assert.deepEqual(faults.texts.huge, { ok: false, error: 'call arguments larger than 1048576 bytes' });
      assert.match(faults.texts.cyclic.error, /^call arguments cannot be sent/);
      assert.equal(host.proc.exitCode, null, 'the host is still running');
    } finally {
      await host.kill();
    }
  });

  it('reloads the page after the web process dies, at most 3 times a minute, then says it stopped', async () => {
    const { host, id } = await openHost();
    try {
      let seen = 0;
      await host.report('selftest');
      const webProcess = () => desktop.x('pgrep', '-P', String(host.proc.pid), '-f', 'WebKitWebProcess').trim().split('\n')[0];
      for (let crash = 1; crash <= 3; crash++) {
        seen = host.reports.length;
        process.kill(Number(webProcess()), 'SIGKILL');
        await host.report('selftest', { after: seen, timeout: 60000 });
      }
      process.kill(Number(webProcess()), 'SIGKILL');
      await waitFor(() => /not reloading/.test(host.stderr), { what: 'the fourth crash to be reported; ' + host.stderr });
      await waitFor(() => { try { return webProcess(); } catch { return false; } }, { what: 'the stop page' });
      const win = desktop.geometry(id);
      await waitFor(() => desktop.look({ x: win.x + 40, y: win.y + 40, width: 400, height: 60 }).max > 200,
        { timeout: 60000, what: 'the stop page to show its text' });
      assert.equal(host.reports.slice(seen).filter((r) => r.what === 'selftest').length, 1, 'no fourth reload');
      assert.equal(host.proc.exitCode, null, 'the host is still running');
      assert.equal((host.stderr.match(/reloading the page/g) || []).length, 3);
    } finally {
      await host.kill();
    }
  });

  it('exits 101 with one line on stderr when its configuration cannot be built, before any window', { skip: !existsSync(BAD_CONFIG_BIN) && 'no bad-config build' }, async () => {
    const host = launchHost(BAD_CONFIG_BIN, desktop, home.dir);
    const { code } = await host.exited;
    assert.equal(code, 101);
    assert.equal(host.stderr.trim().split('\n').length, 1, host.stderr);
    assert.match(host.stderr, /^quillmor: cannot build the embedded configuration: page store key without a leading slash: index.html\n$/);
    assert.equal(desktop.findWindow('QUILLMOR'), null);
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
