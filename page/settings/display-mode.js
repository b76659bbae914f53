// The DISPLAY box: fullscreen (the default) or windowed, inside the desktop host only.
//
// Windowed: the page asks the host to leave fullscreen, then to take the title bar and frame
// away (the host opens its window without them, but a window manager may have put them back).
// The window returns to the size and place it had before fullscreen, which is the host's
// opening one, 1600 × 900 logical pixels centred on the monitor; the status line reads the size
// and place back from the host, and again whenever the host reports that the window moved, was
// resized or changed its mode (the drag strip moves it; a double press on the strip maximizes
// it). The button's label always follows the mode the host reports after a call, so a refused
// or unanswered call leaves it truthful, and the status line says what went wrong (until the
// next switch: the window's own events do not talk over a failure).

// The host's reports that the window moved, changed size or changed mode (maximized and back
// keeps it windowed, and can leave the size as it was on a screen-sized window).
const HOST_EVENTS = ['window.moved', 'window.resized', 'window.mode_changed'];
const FOLLOW_SETTLE_MS = 200;

const LABEL = { fullscreen: 'SWITCH TO WINDOWED', windowed: 'SWITCH TO FULLSCREEN' };

function reason(error) {
  return error && error.message ? error.message : String(error);
}

/**
 * host: { inDesktopHost(), callWindow(name, ...args), listenHost(name, handler), syncDragStrip() }
 * Returns { refresh() } (reads the mode back from the host and relabels the button).
 */
export function initDisplayMode({ box, button, status, host }) {
  if (!host.inDesktopHost()) {
    // A browser tab has no window of ours to change: the box stays hidden and its button inert.
    box.classList.add('hidden');
    return { refresh: async () => {} };
  }
  box.classList.remove('hidden');

  let fullscreen = true;
  let busy = false;

  const relabel = () => { button.textContent = fullscreen ? LABEL.fullscreen : LABEL.windowed; };

  async function readMode() {
    try {
      fullscreen = Boolean(await host.callWindow('isFullscreen'));
      return true;
    } catch {
      return false;
    }
  }

  async function describeWindowed() {
    try {
      const [size, place, maximized] = await Promise.all([
        host.callWindow('innerSize'), host.callWindow('outerPosition'), host.callWindow('isMaximized').catch(() => false),
      ]);
      return `${maximized ? 'maximized' : 'windowed'}: ${size.width} × ${size.height} at ${place.x}, ${place.y}`;
    } catch {
      return 'windowed';
    }
  }

  // Whether the status line states the window's mode and geometry (rather than nothing yet, or
  // a failure), and so follows the window's own events.
  let following = false;
  let describeToken = 0;

  async function describeNow() {
    if (busy || !following) return;
    const token = ++describeToken;
    const known = await readMode();
    const text = fullscreen ? 'fullscreen' : await describeWindowed();
    // A switch under way, or a later description, has the last word.
    if (token !== describeToken || busy) return;
    if (known) relabel();
    status.textContent = text;
  }

  async function refresh() {
    if (busy) return;
    if (await readMode()) relabel();
  }

  async function toggle() {
    if (busy) return;
    busy = true;
    describeToken++;
    button.disabled = true;
    const leaving = fullscreen;
    status.textContent = leaving ? 'leaving fullscreen…' : 'entering fullscreen…';
    let failure = null;
    try {
      if (leaving) {
        try {
          await host.callWindow('setFullscreen', false);
        } catch (error) {
          failure = `could not leave fullscreen: ${reason(error)}`;
        }
        if (!failure) {
          try {
            await host.callWindow('setDecorations', false);
          } catch (error) {
            failure = `windowed, but the title bar stayed: ${reason(error)}`;
          }
        }
      } else {
        try {
          await host.callWindow('setFullscreen', true);
        } catch (error) {
          failure = `could not enter fullscreen: ${reason(error)}`;
        }
      }
      const known = await readMode();
      relabel();
      await host.syncDragStrip();
      following = !failure;
      if (failure) status.textContent = known ? failure : `${failure} (the window's mode is unknown)`;
      else status.textContent = fullscreen ? 'fullscreen' : await describeWindowed();
    } finally {
      busy = false;
      button.disabled = false;
    }
  }

  button.addEventListener('click', () => { toggle(); });
  // Other ways into or out of fullscreen (the window manager, the start-up request) resize the
  // view; and the label is read afresh whenever the page comes into view.
  let settle = 0;
  const refreshSoon = () => {
    clearTimeout(settle);
    settle = setTimeout(refresh, 300);
  };
  window.addEventListener('resize', refreshSoon);
  new ResizeObserver(() => { if (box.offsetWidth) refresh(); }).observe(box);
  // A drag reports a move for every step of the pointer: the line is written once the window
  // has come to rest, and read from the host then, so it never shows a step of the way.
  let follow = 0;
  const describeSoon = () => {
    clearTimeout(follow);
    follow = setTimeout(describeNow, FOLLOW_SETTLE_MS);
  };
  for (const name of HOST_EVENTS) host.listenHost(name, describeSoon);
  refresh();
  return { refresh };
}
