// The glass in force: full where the machine keeps up, stepped down where frames stay slow.
// The level is an attribute on the document root (`data-glass`), read by frame.css; the static
// layers (frame edge, scanlines, vignette) are on at every level; the tint is left out at the
// static levels (frame.css says why).
import { createGlassGovernor, REGRET_MS } from './glass-governor.js';
import { GLASS_KEY, DEFAULT_START, startingGlassLevel, withSettledLevel } from './glass-start.js';

/** From the full glass down, each level dropping the costliest effect still on. */
export const GLASS_LEVELS = Object.freeze([
  { name: 'FULL', note: 'live bloom, wide bloom, screen filter' },
  { name: 'REDUCED', note: 'wide bloom and screen blur off' },
  { name: 'LOW', note: 'live bloom replaced by a static glow (none on option grids); no tint, no flicker, opaque load screen' },
  { name: 'MINIMAL', note: 'screen filter and glow off; edge, scanlines and vignette only' },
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
let setByHand = false;

/**
 * Sets the level by hand (diagnostics and tests). With `hold` the governor leaves it there
 * until released; without, it goes on judging from there.
 */
export function setGlassLevel(level, { hold = false } = {}) {
  const to = Math.max(0, Math.min(GLASS_LEVELS.length - 1, Math.trunc(level)));
  governor = createGlassGovernor({ levels: GLASS_LEVELS.length, level: to });
  held = hold;
  setByHand = true;
  apply(to);
}

function readStored(storage) {
  try {
    return storage ? storage.getItem(GLASS_KEY) : null;
  } catch {
    return null;
  }
}

function keepSettled(storage, mode, level) {
  if (!storage) return;
  try {
    storage.setItem(GLASS_KEY, withSettledLevel(readStored(storage), mode, level));
  } catch {
    // Full or blocked storage: the next run starts from the default for its way of drawing.
  }
}

/**
 * Starts at the level this machine settled at before (or the default for `mode`, see
 * glass-start.js) and watches frame lengths from there. Frames are only counted while the page
 * is visible, and not before SETTLE_MS after the call. Call it before the first frame, so the
 * first paint is already at the starting level. A level the governor steps down to is kept in
 * `storage` at once, one it restores only once it has held for REGRET_MS. `busy()` is true while
 * a short sequence runs that a change of level should wait for.
 */
export function startGlassGovernor({ mode = 'browser', storage = null, busy = () => false } = {}) {
  if (started) return;
  started = true;
  if (!setByHand) {
    const start = startingGlassLevel(readStored(storage), mode, GLASS_LEVELS.length);
    // Never richer than this way of drawing starts at (MINIMAL in software), however fast the idle
    // frames: a run that started lower, from a stored level, may climb back to it.
    const ceiling = Math.min(start, DEFAULT_START[mode] ?? 0);
    governor = createGlassGovernor({ levels: GLASS_LEVELS.length, level: start, ceiling });
    if (start !== current) apply(start);
  }
  const from = performance.now() + SETTLE_MS;
  let keepTimer = 0;
  // A change of level waits for a pause in a drag, a slider's moves or a scroll (see
  // glass-governor.js). Typing does not hold it back: a typed command often starts a sequence
  // (a module switch), which the postponed redraw would then land in.
  let lastInput = -Infinity;
  const onInput = (e) => {
    if (e.type === 'pointermove' && !e.buttons) return;
    if (e.type === 'input' && !(e.target && e.target.type === 'range')) return;
    lastInput = performance.now();
  };
  for (const type of ['pointerdown', 'pointermove', 'input', 'wheel']) {
    document.addEventListener(type, onInput, { capture: true, passive: true });
  }
  const onFrame = (t) => {
    // A short sequence on screen (a module switch) holds a change back as input does: its
    // whole-unit redraw would land in the middle of the sequence.
    if (busy()) lastInput = t;
    if (t >= from && !held) {
      const to = governor.frame(t, lastInput);
      if (to !== null) {
        const restored = to < current;
        apply(to);
        clearTimeout(keepTimer);
        if (!restored) keepSettled(storage, mode, to);
        else keepTimer = setTimeout(() => { if (!held && current === to) keepSettled(storage, mode, to); }, REGRET_MS);
      }
    }
    requestAnimationFrame(onFrame);
  };
  document.addEventListener('visibilitychange', () => governor.reset(performance.now()));
  requestAnimationFrame(onFrame);
}
