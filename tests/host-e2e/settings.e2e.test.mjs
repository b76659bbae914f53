// The settings page inside the real host under Xvfb, driven by real input: the DISPLAY box is
// there, windowed mode takes the window out of fullscreen without a frame and shows the drag
// strip, the way back to fullscreen works, and a level set in one run is on its slider after the
// program has been closed and started again (the host keeps the web view's storage per user).
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { desktopForTests, latestState, SCREEN, stateWhere, waitFor } from './lib/desktop.mjs';

const BIN = process.env.QUILLMOR_PAGE_E2E_BIN || 'build/quillmor-page-e2e';

describe('settings in the desktop host', { skip: !existsSync(BIN) && `no test build at ${BIN}` }, () => {
  const { desktop, open } = desktopForTests(BIN);

  /** The newest state report that satisfies `check`, waiting for one. */

  /**
   * Clicks a page point (CSS pixels of the view, which the window places at its own origin) once
   * the page has held still for a moment: the probe reports on every change, so a quiet second
   * means the boxes have finished revealing and nothing is moving under the pointer.
   * Returns how many reports had come before the click, so only later ones answer for it.
   */
  async function clickAt(host, id, pick) {
    let count = -1;
    let since = Date.now();
    await waitFor(() => {
      if (host.reports.length !== count) { count = host.reports.length; since = Date.now(); }
      return Date.now() - since >= 1000;
    }, { what: 'the page to hold still', timeout: 60000 });
    const point = pick(latestState(host));
    const g = desktop.geometry(id);
    const before = host.reports.length;
    desktop.xdotool('mousemove', String(g.x + point.x), String(g.y + point.y), 'click', '1');
    return before;
  }

  const isFullscreen = (id) => /_NET_WM_STATE_FULLSCREEN/.test(desktop.prop(id, '_NET_WM_STATE'));

  it('DISPLAY switches to a frameless window with the drag strip and back; a level survives a restart', async () => {
    let chosen;
    const first = await open();
    try {
      const { host, id } = first;
      await stateWhere(host, (s) => s.gate, 'the gate', 240000);
      await waitFor(() => isFullscreen(id), { what: 'fullscreen at start' });
      desktop.xdotool('windowactivate', '--sync', id);
      desktop.xdotool('type', '--delay', '40', 'run quill');
      desktop.xdotool('key', 'Return');
      await stateWhere(host, (s) => s.consoleReady && !s.booting && s.module === 'red3o', 'the boot to end', 240000);

      await clickAt(host, id, (s) => s.at.settingsSwitch);
      const settings = await stateWhere(host, (s) => s.module === 'settings' && !s.loading && s.at.volAmb
        && s.windowButton === 'SWITCH TO WINDOWED', 'the settings page, its button reading the fullscreen mode');
      assert.equal(settings.display, true, 'DISPLAY shows inside the host');
      assert.equal(settings.windowButton, 'SWITCH TO WINDOWED');
      assert.equal(settings.strip, false, 'no strip in fullscreen');
      assert.deepEqual(settings.levels, ['38%', '75%', '75%', '75%']);

      let seen = await clickAt(host, id, (s) => s.at.windowButton);
      const windowed = await stateWhere(host, (s) => s.windowButton === 'SWITCH TO FULLSCREEN' && s.windowButtonEnabled && s.strip,
        'windowed mode', 60000, seen);
      assert.match(windowed.windowStatus, /^windowed: \d+ × \d+ at -?\d+, -?\d+$/);
      await waitFor(() => !isFullscreen(id), { what: 'the window manager to leave fullscreen' });
      const g = desktop.geometry(id);
      assert.ok(g.width < SCREEN.width && g.height < SCREEN.height, `a window smaller than the screen (${g.width}×${g.height})`);
      assert.match(desktop.prop(id, '_NET_FRAME_EXTENTS'), /= 0, 0, 0, 0/, 'no frame or title bar');
      assert.match(windowed.windowStatus, new RegExp(`^windowed: ${g.width} × ${g.height} at `), 'the status states the window size');

      seen = await clickAt(host, id, (s) => s.at.windowButton);
      const back = await stateWhere(host, (s) => s.windowButton === 'SWITCH TO WINDOWED' && s.windowButtonEnabled && !s.strip
        && s.windowStatus === 'fullscreen', 'fullscreen again', 60000, seen);
      assert.equal(back.windowStatus, 'fullscreen');
      await waitFor(() => isFullscreen(id) && desktop.geometry(id).width === SCREEN.width, { what: 'fullscreen again' });

      // Two sliders moved by the pointer (a press on a track sets the level under it).
      seen = await clickAt(host, id, (s) => s.at.volAmb);
      await clickAt(host, id, (s) => s.at.volKey);
      const moved = await stateWhere(host, (s) => s.levels[0] !== '38%' && s.levels[3] !== '75%', 'the levels to move', 60000, seen);
      await sleep(500);
      chosen = latestState(host).levels;
      assert.notDeepEqual(chosen, ['38%', '75%', '75%', '75%'], JSON.stringify(moved.levels));

      desktop.xdotool('windowactivate', '--sync', id);
      desktop.xdotool('key', 'alt+F4');
      const exit = await Promise.race([host.exited, sleep(10000).then(() => null)]);
      assert.deepEqual(exit, { code: 0, signal: null }, 'closed the normal way');
    } finally {
      await first.host.kill();
    }

    const second = await open();
    try {
      const start = await stateWhere(second.host, (s) => s.gate, 'the page to start again', 240000);
      assert.deepEqual(start.levels, chosen, 'the levels of the last run are on the sliders');
    } finally {
      await second.host.kill();
    }
  });
});
