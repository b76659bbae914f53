// The sidebar clock: the console's clock reads the local time of day, HH:MM:SS. It is the one time
// base of the session: saves are stamped with it (`status`, `save`, the settings page's SAVED
// line), and a save made in an earlier session can only be told in the time of day, so a clock
// counting from power-on would read against every save time it is set beside.

import { formatTimeOfDay } from '../kit/time-of-day.js';

/**
 * Keeps `el` showing the time of day, ticking on each whole second of the wall clock (timers
 * drift, so each tick is scheduled afresh from the clock rather than by a fixed interval).
 * Returns a function that stops it.
 */
export function startClock(el, { now = () => new Date() } = {}) {
  let timer = 0;
  const tick = () => {
    const at = now();
    el.textContent = formatTimeOfDay(at);
    timer = setTimeout(tick, 1000 - (at.getMilliseconds() % 1000) + 5);
  };
  tick();
  return () => clearTimeout(timer);
}
