// The drag strip along the top edge of the window: the only way to move the window in windowed
// mode, where it has no title bar. Shown exactly while the page runs in the desktop host with
// the window neither fullscreen nor decorated; hidden in fullscreen and in a plain browser tab.
// The host itself moves the window on a press on the strip (its drag-region marker).
//
// The window's state is read back from the host after every change of the viewport's size
// (entering or leaving fullscreen resizes the view), on the host's own resize and mode events,
// and whenever syncDragStrip() is called, for instance by the settings page after switching the
// display mode.
import { callWindow, inDesktopHost } from '../kit/host-window.js';

// The host opens its window windowed and without decorations; the page then asks for fullscreen.
let assumed = { fullscreen: false, decorated: false };
let syncToken = 0;

const strip = () => document.getElementById('winDragHandle');

async function queryFlag(name, fallback) {
  try {
    return Boolean(await callWindow(name));
  } catch {
    return fallback;
  }
}

/** Reads the window's mode from the host and shows or hides the strip to match. */
export async function syncDragStrip() {
  const el = strip();
  if (!el) return;
  if (!inDesktopHost()) {
    el.classList.add('hidden');
    return;
  }
  const token = ++syncToken;
  const fullscreen = await queryFlag('isFullscreen', assumed.fullscreen);
  const decorated = await queryFlag('isDecorated', assumed.decorated);
  if (token !== syncToken) return;
  assumed = { fullscreen, decorated };
  el.classList.toggle('hidden', fullscreen || decorated);
}

/**
 * Asks the host for fullscreen, the default display mode. Without a host nothing happens; a
 * refused call leaves the window windowed, with the strip to move it by.
 */
export async function requestFullscreen() {
  if (!inDesktopHost()) return false;
  let granted;
  try {
    await callWindow('setFullscreen', true);
    granted = true;
  } catch {
    granted = false;
  }
  assumed = { ...assumed, fullscreen: granted };
  await syncDragStrip();
  return granted;
}

// The host's own reports of a new window size and of a new mode: the second covers mode changes
// that leave the view's size as it was (a window as large as the screen leaving fullscreen).
const HOST_EVENTS = ['window.resized', 'window.mode_changed'];

export function initDragStrip() {
  let settle = 0;
  const resync = () => {
    syncDragStrip();
    // The host may report the new mode a moment after the view has been resized.
    clearTimeout(settle);
    settle = setTimeout(syncDragStrip, 250);
  };
  window.addEventListener('resize', resync);
  const events = window.__HOST__?.event;
  if (typeof events?.listen === 'function') {
    for (const name of HOST_EVENTS) {
      try {
        Promise.resolve(events.listen(name, resync)).catch(() => {});
      } catch { /* a host without this event still has the view's own resize */ }
    }
  }
  syncDragStrip();
  requestFullscreen();
}
