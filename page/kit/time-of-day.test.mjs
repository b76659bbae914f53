import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatTimeOfDay } from './time-of-day.js';

test('the time of day reads HH:MM:SS in local time, the milliseconds dropped', () => {
  const cases = [
    [[2024, 5, 11, 0, 0, 0, 0], '00:00:00'],
    [[2024, 5, 11, 0, 0, 0, 999], '00:00:00'],
    [[2024, 5, 11, 9, 5, 7, 500], '09:05:07'],
    [[2024, 5, 11, 23, 59, 59, 999], '23:59:59'],
  ];
  for (const [parts, want] of cases) assert.equal(formatTimeOfDay(new Date(...parts)), want, want);
});
