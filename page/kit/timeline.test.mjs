import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createTimeline, typeOnClock, typingSchedule } from './timeline.js';

/** A clock whose timers each fire `lag(ms)` late, as on a page thread that keeps stalling. */
function slowClock(lag) {
  let t = 0;
  const queue = [];
  return {
    now: () => t,
    setTimer(fn, ms) { queue.push({ at: t + ms + lag(ms), fn }); queue.sort((a, b) => a.at - b.at); },
    async run() {
      for (;;) {
        await new Promise((r) => setImmediate(r));
        const next = queue.shift();
        if (!next) return;
        t = Math.max(t, next.at);
        next.fn();
      }
    },
  };
}

const LAGS = [
  ['on time', () => 0],
  ['every timer 40 ms late', () => 40],
  ['every timer a frame late at 6 fps', () => 166],
  ['now and then a 700 ms stall', (() => { let n = 0; return () => (++n % 7 === 0 ? 700 : 5); })()],
];

test('a chain of steps on the timeline keeps its length however late the timers fire', async () => {
  const steps = [500, 920, 1180, 1560, 1800, 2420, 2800, 4000];
  for (const [name, lag] of LAGS) {
    const clock = slowClock(lag);
    const tl = createTimeline(clock);
    const seen = [];
    const done = (async () => { for (const ms of steps) { await tl.at(ms); seen.push(clock.now()); } })();
    await clock.run();
    await done;
    assert.equal(seen.length, steps.length, name);
    // Never early; the end is late by at most one timer's lag.
    seen.forEach((t, i) => assert.ok(t >= steps[i], `${name}: step ${i} at ${t}`));
    assert.ok(seen.at(-1) - 4000 <= Math.max(1, lag(0) === 700 ? 700 : lag(0)), `${name}: ended at ${seen.at(-1)}`);
  }
});

test('typing out keeps its nominal length and order at any pace, blanks costing nothing', async () => {
  const text = 'ostravenfetch and a few more words';
  const { total } = typingSchedule(text, 24);
  assert.equal(total, 24 * text.replace(/ /g, '').length);
  for (const [name, lag] of LAGS) {
    const clock = slowClock(lag);
    let typed = '';
    const chunks = [];
    const done = typeOnClock(text, 24, (chunk) => { typed += chunk; chunks.push(chunk); }, clock);
    await clock.run();
    await done;
    assert.equal(typed, text, name);
    const length = clock.now();
    assert.ok(length >= total && length <= total * 1.05 + 170, `${name}: ${length} ms for nominal ${total}`);
    // On time each letter has a wake of its own (a blank comes with the letter after it).
    if (lag(0) === 0) assert.equal(chunks.length, text.replace(/ /g, '').length, name);
  }
});
