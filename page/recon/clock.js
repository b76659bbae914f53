// Runs a list of timed steps against the clock. Each step is due at its own offset from the
// start, so a late timer (a busy page thread, a throttled tab) delays that step alone: the ones
// after it keep their places and the sequence keeps its length. A step that is already due runs
// at once; none is ever skipped.

/**
 * steps:     [{ at, run }] in any order; `at` in ms from the start (before scaling)
 * timeScale: read at every wait, so a test can speed the sequence up before it starts
 * now:       the clock (performance.now in the page)
 * Resolves once the last step has run.
 */
export async function runTimeline(steps, { timeScale = () => 1, now = () => performance.now(), sleep = defaultSleep } = {}) {
  const ordered = steps.map((s, i) => ({ ...s, i })).sort((a, b) => a.at - b.at || a.i - b.i);
  const start = now();
  for (const step of ordered) {
    const due = start + step.at * timeScale();
    const left = due - now();
    if (left > 0) await sleep(left);
    step.run();
  }
}

function defaultSleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
