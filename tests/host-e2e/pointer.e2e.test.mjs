// The pointer under the console's zoom, in the real host under Xvfb with real clicks: HEX's
// eyedropper samples the cell under the pointer at every cell of a calibration grid, and the
// context menu opens where the right button was pressed over the console.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import pngjs from 'pngjs';
import { setTimeout as sleep } from 'node:timers/promises';
import { desktopForTests, dragFiles, stateWhere } from './lib/desktop.mjs';
import { clickUntil } from './lib/shipped-page.mjs';

const { PNG } = pngjs;

const BIN = process.env.QUILLMOR_PAGE_E2E_BIN || 'build/quillmor-page-e2e';
const DRAG_SOURCE = process.env.QUILLMOR_DRAG_SOURCE || 'build/host/drag_source';

// 16 × 12 cells of 20 px, each its own colour: red and green name the cell.
const GRID = { cols: 16, rows: 12, cell: 20 };
const cellColour = (col, row) => [col * 16 + 8, row * 20 + 10, 96];

function gridPng() {
  const { cols, rows, cell } = GRID;
  const img = new PNG({ width: cols * cell, height: rows * cell });
  for (let y = 0; y < img.height; y++) {
    for (let x = 0; x < img.width; x++) img.data.set([...cellColour(Math.floor(x / cell), Math.floor(y / cell)), 255], (y * img.width + x) * 4);
  }
  return PNG.sync.write(img);
}

/** The cell a sampled "#RRGGBB" belongs to, as "(col,row)", or the text itself when no cell has it. */
function cellOf(hex) {
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const col = (r - 8) / 16, row = (g - 10) / 20;
  return b === 96 && Number.isInteger(col) && Number.isInteger(row) ? `(${col},${row})` : hex;
}

describe('the pointer over the zoomed console in the desktop host', { skip: (!existsSync(BIN) && `no test build at ${BIN}`) || (!existsSync(DRAG_SOURCE) && 'no drag source helper') }, () => {
  const { desktop, home, open } = desktopForTests(BIN);

  it('HEX samples the cell under the pointer at every cell of a calibration grid; the context menu opens at the pointer', async () => {
    const files = join(home.dir, 'drop');
    mkdirSync(files, { recursive: true });
    writeFileSync(join(files, 'grid.png'), gridPng());

    const { host, id } = await open();
    const click = (point, button = '1') => {
      const win = desktop.geometry(id);
      desktop.xdotool('mousemove', String(Math.round(win.x + point.x)), String(Math.round(win.y + point.y)), 'click', button);
    };
    try {
      await stateWhere(host, (s) => s.gate, 'the gate', 240000);
      desktop.xdotool('windowactivate', '--sync', id);
      desktop.xdotool('type', '--delay', '40', 'run quill');
      desktop.xdotool('key', 'Return');
      const booted = await stateWhere(host, (s) => s.consoleReady && !s.booting && s.module === 'red3o' && s.vazaz.at.vazazSwitch,
        'the boot to end', 240000);

      let seen = host.reports.length;
      click(booted.vazaz.at.vazazSwitch);
      const shown = await stateWhere(host, (s) => s.module === 'impro' && !s.loading && s.vazaz.at.drop, 'the VAZAZ page', 60000, seen);

      seen = host.reports.length;
      const win = desktop.geometry(id);
      const to = { x: win.x + shown.vazaz.at.drop.x, y: win.y + shown.vazaz.at.drop.y };
      await dragFiles(desktop, DRAG_SOURCE, [join(files, 'grid.png')], to, {
        // A last move on the spot, so the target has answered the position before the drop.
        async ready() {
          await sleep(300);
          desktop.xdotool('mousemove', String(to.x + 1), String(to.y));
          await sleep(300);
        },
      });
      const loaded = await stateWhere(host, (s) => s.vazaz.hasImage && /^320×240 · /.test(s.vazaz.readout) && s.vazaz.at.hexTab,
        'the grid on the DITHER view', 60000, seen);

      const hex = await clickUntil(host, click, loaded.vazaz.at.hexTab, (s) => s.vazaz.hexBox, 'the HEX view');
      // The image fitted whole and centred in the canvas's box, as the probe found it on the screen.
      const { cols, rows, cell } = GRID;
      const box = hex.vazaz.hexBox;
      const scale = Math.min(box.width / (cols * cell), box.height / (rows * cell));
      const left = box.x + (box.width - cols * cell * scale) / 2;
      const top = box.y + (box.height - rows * cell * scale) / 2;
      const centreOf = (col, row) => ({ x: left + (col + 0.5) * cell * scale, y: top + (row + 0.5) * cell * scale });

      const wrong = [];
      let clicks = 0;
      for (let row = 0; row < rows; row++) {
        for (let col = 0; col < cols; col++) {
          seen = host.reports.length;
          click(centreOf(col, row));
          const sampled = await host.report('hexClick', { after: seen });
          assert.equal(sampled.n, ++clicks, 'one sample for each click');
          const got = cellOf(sampled.hex);
          if (got !== `(${col},${row})`) wrong.push(`(${col},${row}) → ${got}`);
        }
      }
      assert.deepEqual(wrong, []);

      // A right-click over the zoomed console: the menu's corner is at the pointer.
      const at = { x: Math.round(centreOf(3, 4).x), y: Math.round(centreOf(3, 4).y) };
      seen = host.reports.length;
      click(at, '3');
      const menu = await stateWhere(host, (s) => s.menu, 'the context menu', 30000, seen);
      assert.ok(Math.abs(menu.menu.left - at.x) <= 1 && Math.abs(menu.menu.top - at.y) <= 1,
        `the menu at ${JSON.stringify(menu.menu)}, the pointer at ${JSON.stringify(at)}`);
    } finally {
      await host.kill();
    }
  });
});
