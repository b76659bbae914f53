// The screens' flicker: two short dips of the content's brightness at the end of every 6 s
// cycle (towards 0.86 at 93 %, towards 0.92 at 97 %). An animation running all cycle long
// would make the engine redraw the whole unit, glass included, on every frame even while the
// value stands still; so only the last 8 % of each cycle is animated, started on the clock,
// and between the dips nothing on the screens changes at all.
//
// A dip still changes every pixel of both units. Where the engine draws in software that is a
// whole-screen repaint per frame of the dip, slower the more glass there is, and a key typed
// meanwhile waits for it. So each dip's
// frames are timed: after a dip with a frame longer than DIP_SLOW_MS the flicker sits out the
// next cycles (SKIP_FIRST, doubling after every further slow dip up to SKIP_MOST), and a dip
// drawn fast puts it back on every cycle. And once a dip has been drawn slowly, no dip starts
// while the player is typing (`typing()`): a key must never wait for the decoration.
// Where the page already knows that it is drawn in software (its glass stepped down to the static
// levels), `allowed()` says no and the flicker sits out every cycle: there each dip is a stutter,
// and the first one would otherwise be played just to find that out.

export const FLICKER_CYCLE_MS = 6000;
/** Where in the cycle the dips begin: everything before it is at full brightness. */
export const DIP_FROM = 0.92;
export const DIP_SLOW_MS = 50;
export const SKIP_FIRST = 4;
export const SKIP_MOST = 32;
const DIP_CLASS = 'flicker-dip';

/**
 * Plays the dips on `units` (elements whose veil, styled in frame.css, does the dimming) every
 * cycle, counted from `origin` on the clock. `frame` is requestAnimationFrame (its callbacks
 * get the frame's time on the same clock as `now`). `typing()` tells whether the player is
 * typing at that moment, `allowed()` whether the screens may dip at all. Returns a function that
 * stops it.
 */
export function startFlicker(units, {
  now = () => performance.now(),
  origin = now(),
  setTimer = setTimeout,
  clearTimer = clearTimeout,
  frame = (fn) => requestAnimationFrame(fn),
  typing = () => false,
  allowed = () => true,
} = {}) {
  let timer = 0;
  let stopped = false;
  let slowSeen = false;  // a dip on this machine has been drawn slowly
  let skip = 0;          // cycles still to sit out
  let nextSkip = SKIP_FIRST;
  let dip = null;        // the frames of the dip under way: { last, longest }

  const watchDip = () => {
    const watch = { last: now(), longest: 0, frames: 0 };
    const tick = (t) => {
      if (dip !== watch) return;
      watch.frames += 1;
      watch.longest = Math.max(watch.longest, t - watch.last);
      watch.last = t;
      frame(tick);
    };
    dip = watch;
    frame(tick);
  };
  const endDip = () => {
    for (const unit of units) unit.classList.remove(DIP_CLASS);
    if (!dip) return;
    // The time since the last frame counts only if frames came at all: a hidden page draws none.
    const slow = dip.frames > 0 && Math.max(dip.longest, now() - dip.last) > DIP_SLOW_MS;
    dip = null;
    if (slow) {
      slowSeen = true;
      skip = nextSkip;
      nextSkip = Math.min(SKIP_MOST, nextSkip * 2);
    } else {
      nextSkip = SKIP_FIRST;
    }
  };
  const schedule = () => {
    if (stopped) return;
    const inCycle = (now() - origin) % FLICKER_CYCLE_MS;
    const dipAt = FLICKER_CYCLE_MS * DIP_FROM;
    if (inCycle < dipAt) {
      timer = setTimer(schedule, dipAt - inCycle);
    } else if (skip > 0 || (slowSeen && typing()) || !allowed()) {
      skip = Math.max(0, skip - 1);
      timer = setTimer(schedule, FLICKER_CYCLE_MS - inCycle + dipAt);
    } else {
      // In the dip window: play what is left of it (the animation starts part way in).
      for (const unit of units) {
        unit.classList.remove(DIP_CLASS);
        unit.style.setProperty('--flicker-dip-delay', `${-(inCycle - dipAt)}ms`);
        void unit.offsetWidth;
        unit.classList.add(DIP_CLASS);
      }
      watchDip();
      timer = setTimer(() => {
        endDip();
        schedule();
      }, FLICKER_CYCLE_MS - inCycle);
    }
  };
  schedule();
  return () => {
    stopped = true;
    dip = null;
    clearTimer(timer);
    for (const unit of units) unit.classList.remove(DIP_CLASS);
  };
}
