// Steps of the tests that drive the shipped page inside the host (build/quillmor-page-e2e) with
// real input: booting the console, clicking what the page probe located, dropping files.
import { setTimeout as sleep } from 'node:timers/promises';
import pngjs from 'pngjs';
import { dragFiles, stateWhere } from './desktop.mjs';

const { PNG } = pngjs;

/** A width × height PNG holding a diagonal colour ramp. */
export function rampPng(width, height) {
  const img = new PNG({ width, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const p = (y * width + x) * 4;
      img.data[p] = Math.round((255 * x) / (width - 1));
      img.data[p + 1] = Math.round((255 * y) / (height - 1));
      img.data[p + 2] = 128;
      img.data[p + 3] = 255;
    }
  }
  return PNG.sync.write(img);
}

/** Types the command at the gate and waits for the boot to end on RED3O; returns that state. */
export async function bootConsole(desktop, host, id) {
  await stateWhere(host, (s) => s.gate, 'the gate', 240000);
  desktop.xdotool('windowactivate', '--sync', id);
  desktop.xdotool('type', '--delay', '40', 'run quill');
  desktop.xdotool('key', 'Return');
  return stateWhere(host, (s) => s.consoleReady && !s.booting && s.module === 'red3o' && s.vazaz.at.vazazSwitch,
    'the boot to end', 240000);
}

/**
 * Clicks a point of the page until the page's state shows what the click does (a tab, a switch:
 * clicking again does no harm), and returns that state. Right after a drag the X server may still
 * hold the pointer for the drag's end, and a first click can go nowhere.
 */
export async function clickUntil(host, click, point, check, what, timeout = 60000) {
  const end = Date.now() + timeout;
  for (;;) {
    const seen = host.reports.length;
    click(point);
    try {
      return await stateWhere(host, check, what, Math.min(5000, Math.max(1000, end - Date.now())), seen);
    } catch (error) {
      if (Date.now() > end) throw error;
    }
  }
}

/** A primary click at a point of the page (view coordinates, as the probe gives them). */
export function clickAt(desktop, id, point) {
  const win = desktop.geometry(id);
  desktop.xdotool('mousemove', String(win.x + point.x), String(win.y + point.y), 'click', '1');
}

/** Drags files onto a point of the page and lets go once the page has had a moment with them. */
export async function dropOnPage(desktop, dragSource, id, paths, point) {
  const win = desktop.geometry(id);
  const to = { x: win.x + point.x, y: win.y + point.y };
  await dragFiles(desktop, dragSource, paths, to, {
    // A last move on the spot, so the target has answered the position before the drop.
    async ready() {
      await sleep(300);
      desktop.xdotool('mousemove', String(to.x + 1), String(to.y));
      await sleep(300);
    },
  });
}
