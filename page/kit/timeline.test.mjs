import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createTimeline, runTimeline, typeOnClock, typingSchedule } from './timeline.js';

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

/** A clock that only moves when a timer is set; the n-th timer fires `late(n)` ms late. */
function fakeClock(late = () => 0) {
  let t = 1000;
  let n = 0;
  return {
    now: () => t,
    setTimer: (fn, ms) => { t += ms + late(n++); Promise.resolve().then(fn); },
    get t() { return t; },
  };
}

test('timed steps run in time order, each at its own offset from the start', async () => {
  const clock = fakeClock();
  const seen = [];
  const steps = [300, 0, 100, 100, 250].map((at, i) => ({ at, run: () => seen.push([i, clock.t - 1000]) }));
  await runTimeline(steps, clock);
  // Equal times keep the order they were given in.
  assert.deepEqual(seen, [[1, 0], [2, 100], [3, 100], [4, 250], [0, 300]]);
});

test('late timers delay single steps without stretching the sequence', async () => {
  const cases = [
    // [what the timers do, ms each timer fires late by]
    ['every timer 40 ms late', () => 40],
    ['one 500 ms stall early on', (n) => (n === 1 ? 500 : 0)],
    ['a stall longer than several steps', (n) => (n === 0 ? 1500 : 0)],
  ];
  const ats = Array.from({ length: 20 }, (_, i) => i * 100);
  for (const [name, late] of cases) {
    const clock = fakeClock(late);
    const ran = [];
    await runTimeline(ats.map((at) => ({ at, run: () => ran.push(clock.t - 1000) })), clock);
    assert.equal(ran.length, ats.length, `${name}: no step skipped`);
    ran.forEach((t, i) => assert.ok(t >= ats[i], `${name}: step ${i} ran early at ${t}`));
    // A pause-after-pause schedule would end the stall (or 19 × 40 ms) late; the clock ends at
    // most one overshoot after the last step's time.
    const end = ran[ran.length - 1];
    assert.ok(end <= 1900 + 40, `${name}: ended at ${end}`);
  }
});

test('the steps that fell due during a stall run together, in the task the stall ends in', async () => {
  const clock = fakeClock((n) => (n === 0 ? 1500 : 0));
  const ats = Array.from({ length: 20 }, (_, i) => i * 100);
  // A batch is what ran before the next microtask: a step that waited starts a new one.
  const batches = [];
  let batch = null;
  await runTimeline(ats.map((at) => ({ at, run: () => {
    if (!batch) { batch = []; batches.push(batch); queueMicrotask(() => { batch = null; }); }
    batch.push(at);
  } })), clock);
  assert.deepEqual(batches, [[0], ats.filter((at) => at >= 100 && at <= 1600), [1700], [1800], [1900]]);
});

test('the time scale is read as the steps come due', async () => {
  const clock = fakeClock();
  let scale = 1;
  const ran = [];
  await runTimeline([
    { at: 100, run: () => { ran.push(clock.t - 1000); scale = 0.5; } },
    { at: 400, run: () => ran.push(clock.t - 1000) },
  ], { ...clock, timeScale: () => scale });
  assert.deepEqual(ran, [100, 200]);
});
