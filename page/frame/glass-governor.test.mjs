import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createGlassGovernor, WINDOW_MS, FIRST_FAST_FOR_MS, MAX_DROPS_FROM, INPUT_QUIET_MS } from './glass-governor.js';

/** Feeds frames of the given lengths (ms) for the given spans; returns [time, level] of each change. */
function run(governor, spans, t0 = 0) {
  const changes = [];
  let t = t0;
  governor.frame(t);
  for (const [frameMs, forMs] of spans) {
    const end = t + forMs;
    while (t < end) {
      t += frameMs;
      const to = governor.frame(t);
      if (to !== null) changes.push([t, to]);
    }
  }
  return { changes, t };
}

/**
 * Feeds frames whose length depends on the level and time (`frameMs(level, t)`) until `until` ms
 * or until `stop(restores)` says so; returns every change as [time, level] and the restore times.
 */
function drive(governor, frameMs, until, stop = () => false) {
  let t = 0;
  governor.frame(t);
  const changes = [];
  const restores = [];
  while (t < until && !stop(restores)) {
    t += frameMs(governor.level, t);
    const before = governor.level;
    const to = governor.frame(t);
    if (to === null) continue;
    changes.push([t, to]);
    if (to < before) restores.push(t);
  }
  return { changes, restores };
}

test('the glass steps down one level per window of slow frames, and never below the last level', () => {
  const g = createGlassGovernor({ levels: 4 });
  const { changes } = run(g, [[50, 20000]]);
  assert.deepEqual(changes.map(([, l]) => l), [1, 2, 3]);
  // Each drop waits for a whole window measured at the level before.
  assert.ok(changes[0][0] >= WINDOW_MS && changes[1][0] - changes[0][0] >= WINDOW_MS);
  assert.equal(g.level, 3);
});

test('what does not make a slow median leaves the glass alone', () => {
  const cases = [
    ['steady 60 fps', [[16.7, 10000]]],
    ['steady 30 fps (33 ms)', [[33, 10000]]],
    ['a stall of half a second now and then', [[16.7, 3000], [500, 500], [16.7, 3000], [500, 500], [16.7, 3000]]],
    ['slow for half a window', [[60, 1000], [16.7, 5000]]],
  ];
  for (const [name, spans] of cases) {
    const g = createGlassGovernor({ levels: 4 });
    assert.deepEqual(run(g, spans).changes, [], name);
  }
});

test('fast frames bring the glass back one level at a time', () => {
  const g = createGlassGovernor({ levels: 4, level: 2 });
  const { changes } = run(g, [[16.7, 3 * FIRST_FAST_FOR_MS]]);
  assert.deepEqual(changes.map(([, l]) => l), [1, 0]);
  assert.ok(changes[0][0] >= FIRST_FAST_FOR_MS);
});

test('a restore stops at the ceiling, however long the frames stay fast; drops still go below it', () => {
  const g = createGlassGovernor({ levels: 4, level: 3, ceiling: 2 });
  const { changes, t } = run(g, [[16.7, 10 * FIRST_FAST_FOR_MS]]);
  assert.deepEqual(changes.map(([, l]) => l), [2]);
  const slow = run(g, [[60, 2 * WINDOW_MS + 500]], t);
  assert.deepEqual(slow.changes.map(([, l]) => l), [3]);
});

test('a machine on the edge settles: a restore that proves too much is the last one to that level', () => {
  // Slow (50 ms) at level 0, fast (16 ms) at level 1: a governor that flips would restore every
  // FIRST_FAST_FOR_MS; this one tries once more and then stays down.
  const g = createGlassGovernor({ levels: 4 });
  const { restores } = drive(g, (level) => (level === 0 ? 50 : 16), 120000);
  assert.equal(restores.length, MAX_DROPS_FROM - 1, `restores at ${restores}`);
  assert.equal(g.level, 1);
});

test('a restore that proves too much makes the next restore, to any level, wait twice as long', () => {
  // Level 1 is slow at rest, level 2 keeps up: from level 2 the first restore waits
  // FIRST_FAST_FOR_MS and regrets; once back at 2, the next one waits twice that.
  const g = createGlassGovernor({ levels: 4, level: 2 });
  const { restores } = drive(g, (level) => (level === 1 ? 50 : 16), 200000, (r) => r.length >= 2);
  assert.ok(restores[0] >= FIRST_FAST_FOR_MS && restores[0] < FIRST_FAST_FOR_MS + 1000, `${restores}`);
  // Dropped back at about restores[0] + WINDOW_MS; the next restore waits 2 × FIRST_FAST_FOR_MS.
  assert.ok(restores.length === 2 && restores[1] - restores[0] >= 2 * FIRST_FAST_FOR_MS, `${restores}`);
});

test('reset forgets the frames before a pause, so the pause itself is not a slow frame', () => {
  const g = createGlassGovernor({ levels: 4 });
  run(g, [[16.7, 1000]]);
  g.reset(60000); // the page was hidden for a minute
  const { changes } = run(g, [[16.7, 5000]], 60000);
  assert.deepEqual(changes, []);
});

test('a level that bursts of work have proved too much twice is not restored again', () => {
  // Fast at rest at every level; level 0 is slow (50 ms) during a 4 s burst of work every 40 s,
  // level 1 keeps up with it.
  const g = createGlassGovernor({ levels: 4 });
  const { changes } = drive(g, (level, t) => (t % 40000 < 4000 && level === 0 ? 50 : 16), 400000);
  // Down, back up in a quiet spell, down with the next burst: then it stays down.
  assert.deepEqual(changes.map(([, l]) => l), [1, 0, 1]);
  assert.equal(MAX_DROPS_FROM, 2);
});

test('a change decided while the user is at work waits for a pause in the input, judging nothing meanwhile', () => {
  // Slow frames from the start; input every 100 ms until `inputUntil`, then none.
  const cases = [
    ['no input', -1, WINDOW_MS],
    ['input through the first window', 3000, 3000 + INPUT_QUIET_MS],
    ['input for longer than two windows', 7000, 7000 + INPUT_QUIET_MS],
  ];
  for (const [name, inputUntil, dropAt] of cases) {
    const g = createGlassGovernor({ levels: 4 });
    const changes = [];
    for (let t = 0; t <= 12000; t += 50) {
      const lastInput = t <= inputUntil ? Math.floor(t / 100) * 100 : (inputUntil < 0 ? -Infinity : inputUntil);
      const to = g.frame(t, lastInput);
      if (to !== null) changes.push([t, to]);
    }
    // One level at a time however long the wait was, at the first frame of the pause; the next
    // drop is judged on a whole window of frames after it.
    assert.deepEqual(changes[0], [Math.ceil(dropAt / 50) * 50, 1], name);
    assert.equal(changes[1][1], 2, name);
    assert.ok(changes[1][0] - changes[0][0] >= WINDOW_MS, name);
  }
});
