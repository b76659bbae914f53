import { test } from 'node:test';
import assert from 'node:assert/strict';
import { runTimeline } from './clock.js';

/** A clock that only moves when the timeline sleeps; each sleep overshoots by `late(n)` ms. */
function fakeClock(late = () => 0) {
  let t = 1000;
  let n = 0;
  return {
    now: () => t,
    sleep: async (ms) => { t += ms + late(n++); },
    get t() { return t; },
  };
}

test('steps run in time order, each at its own offset from the start', async () => {
  const clock = fakeClock();
  const seen = [];
  const steps = [300, 0, 100, 100, 250].map((at, i) => ({ at, run: () => seen.push([i, clock.t - 1000]) }));
  await runTimeline(steps, clock);
  // Equal times keep the order they were given in.
  assert.deepEqual(seen, [[1, 0], [2, 100], [3, 100], [4, 250], [0, 300]]);
});

test('late timers delay single steps without stretching the sequence', async () => {
  const cases = [
    // [what the timers do, ms each sleep overshoots by]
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
