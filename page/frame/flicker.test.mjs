import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startFlicker, FLICKER_CYCLE_MS, DIP_FROM } from './flicker.js';

/** A stand-in unit recording when it carried the dip class, on a clock moved by hand. */
function rig(originOffset = 0) {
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
