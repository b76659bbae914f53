// Whether the shipped page's gate is on screen, judged from the pixels alone (the shipped
// program has no probe): its one line of instruction lit across the CRT's middle, and the CRT
// black above and below it, as the gate layer covers the whole screen of the console.
import { waitFor } from './desktop.mjs';

// Fractions of the window: the console keeps its proportions at any window size, the CRT's
// centre sitting at 60% of the width (the deck takes the left), the instruction on its middle row.
const LINE = { left: 0.55, top: 0.48, width: 0.1, height: 0.04 };
const ABOVE = { left: 0.35, top: 0.15, width: 0.55, height: 0.25 };
const BELOW = { left: 0.35, top: 0.6, width: 0.55, height: 0.25 };

const part = (win, f) => ({
  x: win.x + Math.round(win.width * f.left),
  y: win.y + Math.round(win.height * f.top),
  width: Math.round(win.width * f.width),
  height: Math.round(win.height * f.height),
});

/** True when the window shows the gate: a lit instruction line between black parts of the CRT. */
export function gateShown(desktop, win) {
  return desktop.look(part(win, LINE)).max > 200 && desktop.look(part(win, ABOVE)).max < 40 &&
    desktop.look(part(win, BELOW)).max < 40;
}

/**
 * Waits until the window `id` covers the screen (the page asks for fullscreen once its script
 * runs) and shows the gate; returns the window's geometry then.
 */
export function waitForGate(desktop, id, { timeout = 120000 } = {}) {
  const root = desktop.x('xwininfo', '-root');
  const screen = (label) => Number(new RegExp(`${label}:\\s+(\\d+)`).exec(root)[1]);
  const full = { width: screen('Width'), height: screen('Height') };
  return waitFor(() => {
    const win = desktop.geometry(id);
    return win.width === full.width && win.height === full.height && gateShown(desktop, win) && win;
  }, { timeout, interval: 250, what: 'the gate to be painted' });
}
