// How a slider's level becomes a gain: silence at 0, full at 100, and a curve that follows
// loudness rather than amplitude.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { levelToGain, clampLevel } from './levels.js';

const dB = (gain) => 20 * Math.log10(gain);

test('the ends are exact: 0 is silence, 100 is full gain', () => {
  assert.equal(levelToGain(0), 0);
  assert.equal(levelToGain(100), 1);
});

test('every step up is louder, and the middle of the slider sits well below half amplitude', () => {
  let previous = -1;
  for (let level = 0; level <= 100; level++) {
    const gain = levelToGain(level);
    assert.ok(gain > previous, `${level} is louder than ${level - 1}`);
    previous = gain;
  }
  // Half loudness is about 10 dB down; a linear gain of 0.5 would be only 6 dB down.
  assert.ok(dB(levelToGain(50)) < -8 && dB(levelToGain(50)) > -14, `50% at ${dB(levelToGain(50)).toFixed(1)} dB`);
  assert.ok(dB(levelToGain(1)) < -50, 'the lowest audible step is very quiet');
});

test('levels outside 0..100 or not numbers', () => {
  const cases = [
    [-5, 0], [140, 100], [37.6, 38], ['50', null], [NaN, null], [Infinity, null], [null, null], [undefined, null],
  ];
  for (const [input, expected] of cases) assert.equal(clampLevel(input), expected, String(input));
  assert.equal(levelToGain(-20), 0);
  assert.equal(levelToGain(250), 1);
  assert.equal(levelToGain('loud'), 0);
});
