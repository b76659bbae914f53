import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startClock } from './clock.js';

test('the clock shows the time it is given and ticks just past the next whole second', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  let at = new Date(2024, 5, 11, 14, 3, 21, 700);
  const el = { textContent: '' };
  const stop = startClock(el, { now: () => at });
  assert.equal(el.textContent, '14:03:21');
  at = new Date(2024, 5, 11, 14, 3, 22, 5);
  t.mock.timers.tick(299);
  assert.equal(el.textContent, '14:03:21', 'not before the second has turned');
  t.mock.timers.tick(6);
  assert.equal(el.textContent, '14:03:22');
  stop();
  at = new Date(2024, 5, 11, 14, 3, 30, 0);
  t.mock.timers.tick(5000);
  assert.equal(el.textContent, '14:03:22', 'a stopped clock stands');
});
