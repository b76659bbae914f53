// Decides how much of the live glass the machine can afford, from the lengths of its frames.
// Pure: it is fed frame times and answers with the level to use, so it can be checked without
// a browser. Level 0 is the full glass; each level above drops the costliest effect still on.
//
// - A level is dropped when the median frame over the last WINDOW_MS is slower than SLOW_MS.
// - A level is restored when the median frame over the last `fastFor` ms is faster than
//   FAST_MS. If a restore is followed by a drop within REGRET_MS, the restore is taken to have
//   been too eager and the next one waits twice as long (up to MAX_FAST_FOR_MS), so a machine
//   that sits on the edge settles instead of flipping back and forth.
// - A level the glass has had to leave MAX_DROPS_FROM times is not restored again: frames at
//   rest are fast at almost any level, so a level that only bursts of work (a slider dragged,
//   a module switch) prove too much would otherwise come back after every quiet spell and
//   stutter through the first two seconds of the next burst.
// - A restore never goes above `ceiling`: where the web view draws in software the page starts
//   at MINIMAL, and the levels above it make every large repaint a long frame (the live levels
//   far longer); the idle gate's fast frames would otherwise bring them
//   back for the boot, a module switch or the console to stutter through.
// - After any change the governor waits for a whole window of frames drawn at the new level.
// - A change decided while the user is at work (the last input, as the caller counts it, less
//   than INPUT_QUIET_MS ago) waits until the input pauses: every change redraws both units
//   whole, and where the engine draws in software that is a hitch of a tenth of a second or
//   more in the middle of a slider drag, where it is felt most. Frames are not judged while it
//   waits (they belong to the level that is still on).

export const WINDOW_MS = 2000;
export const SLOW_MS = 40;
export const FAST_MS = 22;
// Every change of level redraws both units whole (a quarter of a second where the engine draws
// in software), and a restore that proves too much costs two of them and a window of slow
// frames: the first restore waits for a long stretch of fast frames.
export const FIRST_FAST_FOR_MS = 15000;
export const MAX_FAST_FOR_MS = 64000;
export const REGRET_MS = 6000;
export const MAX_DROPS_FROM = 2;
export const INPUT_QUIET_MS = 500;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[s.length >> 1] : 0;
};

/**
 * @param {{ levels: number, level?: number, ceiling?: number }} opts `levels` is the number of
 *   levels (0..levels-1); `ceiling` the richest level a restore may reach (0 by default)
 * @returns {{ frame(t: number, lastInput?: number): number|null, readonly level: number,
 *   reset(t: number): void }} frame(t, lastInput) takes a frame's timestamp in ms and the time of
 *   the user's last input (none by default), and returns the new level when it changes, else null.
 */
export function createGlassGovernor({ levels, level = 0, ceiling = 0 }) {
  let frames = [];           // [t, length] of the frames since the last change
  let last = null;           // timestamp of the previous frame
  let since = null;          // when the current level began to be measured
  let fastFor = FIRST_FAST_FOR_MS;
  let restoredAt = -Infinity;
  const dropsFrom = new Array(levels).fill(0);
  let pending = null;        // a level decided on while the user was at work

  function change(to, t) {
    if (to > level) dropsFrom[level] += 1;
    if (to > level && t - restoredAt < REGRET_MS) fastFor = Math.min(MAX_FAST_FOR_MS, fastFor * 2);
    restoredAt = to < level ? t : -Infinity;
    level = to;
    frames = [];
    since = t;
    return level;
  }

  return {
    get level() { return level; },
    /** Forgets the frames so far (a hidden page, a pause): measuring starts again at t. */
    reset(t) { frames = []; last = null; since = t; },
    frame(t, lastInput = -Infinity) {
      const quiet = t - lastInput >= INPUT_QUIET_MS;
      if (pending !== null) {
        if (!quiet) return null;
        const to = pending;
        pending = null;
        last = t;
        return change(to, t);
      }
      if (since === null) since = t;
      if (last !== null) frames.push([t, t - last]);
      last = t;
      const inWindow = (ms) => frames.filter(([at]) => at > t - ms).map(([, len]) => len);
      let to = null;
      if (t - since >= WINDOW_MS && level < levels - 1 && median(inWindow(WINDOW_MS)) > SLOW_MS) to = level + 1;
      else if (t - since >= fastFor && level > ceiling && dropsFrom[level - 1] < MAX_DROPS_FROM && median(inWindow(fastFor)) < FAST_MS) to = level - 1;
      if (to !== null) {
        if (quiet) return change(to, t);
        pending = to;
        return null;
      }
      // Keep only what the longest question can ask about.
      if (frames.length > 4096) frames = frames.filter(([at]) => at > t - Math.max(WINDOW_MS, fastFor));
      return null;
    },
  };
}
