import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatElapsed } from './clock.js';

test('elapsed time reads HH:MM:SS, whole seconds rounded down', () => {
  const cases = [
    [0, '00:00:00'],
    [999, '00:00:00'],
    [1000, '00:00:01'],
    [59_999, '00:00:59'],
    [60_000, '00:01:00'],
    [3_599_000, '00:59:59'],
    [3_600_000, '01:00:00'],
    [(99 * 3600 + 59 * 60 + 59) * 1000, '99:59:59'],
    [100 * 3600 * 1000, '100:00:00'],
    [-5, '00:00:00'],
  ];
  for (const [ms, want] of cases) assert.equal(formatElapsed(ms), want, String(ms));
});
