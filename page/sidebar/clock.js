// The sidebar clock: how long this console has been powered, as HH:MM:SS.

/** Formats a span of milliseconds as hours, minutes and seconds, each at least two digits. */
export function formatElapsed(ms) {
  const total = Math.max(0, Math.floor(ms / 1000));
  const h = Math.floor(total / 3600);
  const m = Math.floor((total % 3600) / 60);
  const s = total % 60;
  return [h, m, s].map((n) => String(n).padStart(2, '0')).join(':');
}

/**
 * Keeps `el` showing the time since `origin`, ticking on each whole second of that span (timers
 * drift, so each tick is scheduled afresh from the clock rather than by a fixed interval).
 * Returns a function that stops it.
 */
export function startClock(el, { now = () => performance.now(), origin = now() } = {}) {
  let timer = 0;
  const tick = () => {
    const elapsed = now() - origin;
    el.textContent = formatElapsed(elapsed);
    timer = setTimeout(tick, 1000 - (elapsed % 1000) + 5);
  };
  tick();
  return () => clearTimeout(timer);
}
