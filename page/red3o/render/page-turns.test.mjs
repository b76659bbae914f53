// The render job's turns with the page, on a clock the test moves: how long the job holds the
// page thread between two of the page's frames, whatever an output frame costs.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageTurns, SLICE_MS } from './page-turns.js';

/** Runs `costs.length` output frames of those costs (ms); returns when the page got its turns. */
async function run(costs, { visible = true } = {}) {
  let clock = 1000;
  const turns = [];
  const yieldToPage = pageTurns({
    now: () => clock,
    nextFrame: async () => { turns.push({ at: clock, kind: 'frame' }); clock += 5; },
    nextTask: async () => { turns.push({ at: clock, kind: 'task' }); clock += 1; },
    drawing: () => visible,
  });
  const start = clock;
  const held = [];
  let since = start;
  for (const cost of costs) {
    clock += cost;
    const before = turns.length;
    await yieldToPage();
    if (turns.length > before) { held.push(turns.at(-1).at - since); since = clock; }
  }
  return { turns, held };
}

test('output frames run back to back for a slice, then the page draws; no slice runs over', async () => {
  for (const [what, costs] of [
    ['cheap frames', Array(24).fill(8)],
    ['frames as long as a third of a slice', Array(24).fill(SLICE_MS / 3)],
    ['uneven frames', [3, 20, 5, 30, 2, 2, 2, 40, 1, 12, 12, 12, 12, 6, 6]],
  ]) {
    const { turns, held } = await run(costs);
    assert.ok(turns.length > 1 && turns.length < costs.length, `${what}: ${turns.length} turns for ${costs.length} frames`);
    assert.ok(turns.every((t) => t.kind === 'frame'), `${what}: the page draws at each turn`);
    // A slice may pass its length only by a frame dearer than the one before it.
    const longest = Math.max(...costs);
    for (const ms of held) assert.ok(ms <= SLICE_MS + longest, `${what}: the page waited ${ms} ms`);
    assert.ok(held.slice(0, -1).every((ms) => ms > SLICE_MS / 2), `${what}: slices are used, not cut short: ${held}`);
  }
});

test('a frame longer than a slice gives the page a turn after every frame', async () => {
  const { turns } = await run(Array(6).fill(SLICE_MS * 2));
  assert.equal(turns.length, 6);
});

test('with the window hidden the job goes on through tasks: no frame would come', async () => {
  const { turns } = await run(Array(24).fill(10), { visible: false });
  assert.ok(turns.length > 0 && turns.every((t) => t.kind === 'task'));
});
