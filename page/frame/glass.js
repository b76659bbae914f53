// The glass in force: full where the machine keeps up, stepped down where frames stay slow.
// The level is an attribute on the document root (`data-glass`), read by frame.css; the static
// layers (frame edge, scanlines, vignette, tint) are on at every level.
import { createGlassGovernor } from './glass-governor.js';

/** From the full glass down, each level dropping the costliest effect still on. */
export const GLASS_LEVELS = Object.freeze([
  { name: 'FULL', note: 'live bloom, wide bloom, screen filter' },
  { name: 'REDUCED', note: 'wide bloom and screen blur off' },
  { name: 'LOW', note: 'live bloom replaced by a static glow' },
  { name: 'MINIMAL', note: 'screen filter and glow off; static glass only' },
]);

// Frames are only judged once the page has settled after its start.
const SETTLE_MS = 3000;

let current = 0;
const listeners = new Set();

function apply(level) {
  current = level;
  if (level === 0) document.documentElement.removeAttribute('data-glass');
  else document.documentElement.setAttribute('data-glass', String(level));
  const info = glassLevel();
  for (const fn of listeners) {
    try { fn(info); } catch (err) { console.error(err); }
  }
}

/** The level in force: { level, name, note }. */
export function glassLevel() {
  return { level: current, ...GLASS_LEVELS[current] };
}

/** Calls `fn(glassLevel())` on every change; returns a function that stops it. */
export function onGlassChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}

let governor = createGlassGovernor({ levels: GLASS_LEVELS.length });
let started = false;
let held = false;

/**
 * Sets the level by hand (diagnostics and tests). With `hold` the governor leaves it there
 * until released; without, it goes on judging from there.
 */
export function setGlassLevel(level, { hold = false } = {}) {
  const to = Math.max(0, Math.min(GLASS_LEVELS.length - 1, Math.trunc(level)));
  governor = createGlassGovernor({ levels: GLASS_LEVELS.length, level: to });
  held = hold;
  apply(to);
}

/**
 * Starts watching frame lengths. Frames are only counted while the page is visible, and not
 * before SETTLE_MS after the call.
 */
export function startGlassGovernor() {
  if (started) return;
  started = true;
  const from = performance.now() + SETTLE_MS;
  const onFrame = (t) => {
    if (t >= from && !held) {
      const to = governor.frame(t);
      if (to !== null) apply(to);
    }
    requestAnimationFrame(onFrame);
  };
  document.addEventListener('visibilitychange', () => governor.reset(performance.now()));
  requestAnimationFrame(onFrame);
}
