import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startFlicker, FLICKER_CYCLE_MS, DIP_FROM, SKIP_FIRST } from './flicker.js';

/**
 * A stand-in unit recording when it carried the dip class, on a clock moved by hand. Frames
 * are drawn `frameMs(t)` apart (null: none at all, as on a hidden page).
 */
function rig(originOffset = 0, frameMs = (/* t */) => 16, typing = (/* t */) => false, allowed = (/* t */) => true) {
  let t = 0;
  const timers = [];
  const spans = [];
  const unit = {
    style: { setProperty(name, value) { unit.delay = value; } },
    get offsetWidth() { return 0; },
    classList: {
      add() { if (!unit.on) { unit.on = true; spans.push([t, null, unit.delay]); } },
      remove() { if (unit.on) { unit.on = false; spans.at(-1)[1] = t; } },
    },
  };
  const stop = startFlicker([unit], {
    now: () => t,
    origin: -originOffset,
    setTimer: (fn, ms) => { timers.push({ at: t + ms, fn }); return timers.length; },
    clearTimer: (id) => { timers[id - 1].fn = () => {}; },
    frame: (fn) => { const ms = frameMs(t); if (ms !== null) timers.push({ at: t + ms, fn: () => fn(t) }); },
    typing: () => typing(t),
    allowed: () => allowed(t),
  });
  return {
    spans,
    stop,
    advance(to) {
      for (;;) {
        timers.sort((a, b) => a.at - b.at);
        const next = timers[0];
        if (!next || next.at > to) break;
        timers.shift();
        t = next.at;
        next.fn();
      }
      t = to;
    },
  };
}

test('the screens dip only in the last 8 % of each cycle, and stand still the rest of it', () => {
  const r = rig();
  r.advance(3 * FLICKER_CYCLE_MS + 100);
  const dipAt = FLICKER_CYCLE_MS * DIP_FROM;
  assert.deepEqual(r.spans.map(([from, to]) => [from, to]), [0, 1, 2].map((k) => [k * FLICKER_CYCLE_MS + dipAt, (k + 1) * FLICKER_CYCLE_MS]));
  assert.ok(r.spans.every(([, , delay]) => delay === '0ms'));
});

test('started inside a dip, the dip plays from where the cycle stands; stopping ends it', () => {
  const r = rig(5700); // 180 ms into the dip window
  assert.equal(r.spans.length, 1);
  assert.equal(r.spans[0][2], '-180ms');
  r.advance(100);
  r.stop();
  assert.equal(r.spans[0][1], 100);
  r.advance(20000);
  assert.equal(r.spans.length, 1, 'no dips after stopping');
});

test('a dip drawn slowly makes the flicker sit out cycles, longer each time; a dip drawn fast puts it back', () => {
  const cycleOf = (spans) => spans.map(([from]) => Math.floor(from / FLICKER_CYCLE_MS));
  const r = rig(0, (t) => (t < 14 * FLICKER_CYCLE_MS ? 200 : 16));
  r.advance(17 * FLICKER_CYCLE_MS);
  // Slow at 0: out for 4 cycles; slow at 5: out for 8; fast at 14: every cycle again.
  assert.equal(SKIP_FIRST, 4);
  assert.deepEqual(cycleOf(r.spans), [0, 5, 14, 15, 16]);

  // A page that draws no frames (hidden) has nothing measured slow and keeps its cycle.
  const hidden = rig(0, () => null);
  hidden.advance(3 * FLICKER_CYCLE_MS);
  assert.deepEqual(cycleOf(hidden.spans), [0, 1, 2]);
});

test('once a dip has drawn slowly, no dip starts while the player types; where dips draw fast, typing changes nothing', () => {
  const cycleOf = (spans) => spans.map(([from]) => Math.floor(from / FLICKER_CYCLE_MS));
  // Typing through cycles 6 to 9 (their dip windows included).
  const typing = (t) => t >= 6 * FLICKER_CYCLE_MS && t < 10 * FLICKER_CYCLE_MS;
  // Slow at cycle 0 (frames of 200 ms until cycle 1, fast after): out for 4 cycles, then held
  // by the typing, then back.
  const slow = rig(0, (t) => (t < FLICKER_CYCLE_MS ? 200 : 16), typing);
  slow.advance(12 * FLICKER_CYCLE_MS);
  assert.deepEqual(cycleOf(slow.spans), [0, 5, 10, 11]);
  const fast = rig(0, () => 16, typing);
  fast.advance(12 * FLICKER_CYCLE_MS);
  assert.deepEqual(cycleOf(fast.spans), [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
});

test('while dips are not allowed every cycle is sat out; allowed again, the next cycle dips', () => {
  const dipAt = FLICKER_CYCLE_MS * DIP_FROM;
  // Not allowed during the first three cycles (the glass at a static level), then allowed.
  const r = rig(0, () => 16, () => false, (t) => t >= 3 * FLICKER_CYCLE_MS);
  r.advance(5 * FLICKER_CYCLE_MS);
  assert.deepEqual(r.spans.map(([from]) => from), [3, 4].map((k) => k * FLICKER_CYCLE_MS + dipAt));
});
