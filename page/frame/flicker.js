// The screens' flicker: two short dips of the content's brightness at the end of every 6 s
// cycle (towards 0.86 at 93 %, towards 0.92 at 97 %). An animation running all cycle long
// would make the engine redraw the whole unit, glass included, on every frame even while the
// value stands still; so only the last 8 % of each cycle is animated, started on the clock,
// and between the dips nothing on the screens changes at all.

export const FLICKER_CYCLE_MS = 6000;
/** Where in the cycle the dips begin: everything before it is at full brightness. */
export const DIP_FROM = 0.92;
const DIP_CLASS = 'flicker-dip';

/**
 * Plays the dips on `units` (elements whose veil, styled in frame.css, does the dimming) every
 * cycle, counted from `origin` on the clock. Returns a function that stops it.
 */
export function startFlicker(units, { now = () => performance.now(), origin = now(), setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  let timer = 0;
  let stopped = false;
  const schedule = () => {
    if (stopped) return;
    const inCycle = (now() - origin) % FLICKER_CYCLE_MS;
    const dipAt = FLICKER_CYCLE_MS * DIP_FROM;
    if (inCycle >= dipAt) {
      // In the dip window: play what is left of it (the animation starts part way in).
      for (const unit of units) {
        unit.classList.remove(DIP_CLASS);
        unit.style.setProperty('--flicker-dip-delay', `${-(inCycle - dipAt)}ms`);
        void unit.offsetWidth;
        unit.classList.add(DIP_CLASS);
      }
      timer = setTimer(() => {
        for (const unit of units) unit.classList.remove(DIP_CLASS);
        schedule();
      }, FLICKER_CYCLE_MS - inCycle);
    } else {
      timer = setTimer(schedule, dipAt - inCycle);
    }
  };
  schedule();
  return () => {
    stopped = true;
    clearTimer(timer);
    for (const unit of units) unit.classList.remove(DIP_CLASS);
  };
}
