// Timed sequences measured from one start on the clock, not chained pause by pause: a timer
// that fires late (a busy page thread, a slow machine) makes the next step come sooner, so a
// sequence keeps its length at any frame rate. A step that falls due while the thread was busy
// still happens, only in the same moment as the one after it.

const defaultNow = () => performance.now();

/**
 * A timeline starting now. `at(ms)` resolves once `ms` have passed since the start;
 * `elapsed()` tells how long it has run. `scale` (read at each call) stretches every offset.
 */
export function createTimeline({ now = defaultNow, setTimer = (fn, ms) => setTimeout(fn, ms), scale = () => 1 } = {}) {
  const start = now();
  const elapsed = () => now() - start;
  function at(ms) {
    const due = ms * scale();
    return new Promise((resolve) => {
      const check = () => {
        const left = due - elapsed();
        // Timers may fire a little early; wait again rather than run ahead of the clock.
        if (left > 0.5) setTimer(check, left);
        else resolve();
      };
      check();
    });
  }
  return { at, elapsed, start };
}

/**
 * Runs timed steps on one timeline: `steps` are [{ at, run }] in any order, `at` in ms from the
 * start (before scaling); steps due at the same time run in the order given. A step that is
 * already due runs at once and none is skipped. `timeScale` is read as each step comes due, so a
 * test can speed the sequence up before it starts. Resolves once the last step has run.
 */
export async function runTimeline(steps, { timeScale = () => 1, now = defaultNow, setTimer } = {}) {
  const ordered = steps.map((s, i) => ({ ...s, i })).sort((a, b) => a.at - b.at || a.i - b.i);
  const tl = createTimeline({ now, scale: timeScale, ...(setTimer ? { setTimer } : {}) });
  for (const step of ordered) {
    // Steps that fell due while the thread was held run in one go, with nothing in between.
    if (tl.elapsed() < step.at * timeScale()) await tl.at(step.at);
    step.run();
  }
}

/**
 * When each character of `text` is due when typed out at `charDelay` ms a letter, blanks
 * costing nothing: character i comes after the pauses of the letters before it. The last
 * entry is the length of the whole typing, which ends with the last letter's pause.
 */
export function typingSchedule(text, charDelay) {
  const chars = Array.from(text);
  const due = [];
  let t = 0;
  for (const ch of chars) {
    due.push(t);
    if (ch !== ' ') t += charDelay;
  }
  return { chars, due, total: t };
}

/**
 * Types `text` out on the clock: `append(chunk)` receives, at each wake, every character that
 * has fallen due since the last one. Resolves once the whole typing's length has passed.
 */
export async function typeOnClock(text, charDelay, append, timelineOpts) {
  const { chars, due, total } = typingSchedule(text, charDelay);
  const tl = createTimeline({ ...timelineOpts, scale: () => 1 });
  let i = 0;
  while (i < chars.length) {
    await tl.at(due[i]);
    const now = tl.elapsed();
    let j = i + 1;
    while (j < chars.length && due[j] <= now) j++;
    append(chars.slice(i, j).join(''));
    i = j;
  }
  await tl.at(total);
}
