import { test } from 'node:test';
import assert from 'node:assert/strict';
import { compactLeaders } from './compact-line.js';

test('leaders and padding shrink, words stay', () => {
  for (const [input, expected] of [
    ['mount /qfs/root ........................ rw', 'mount /qfs/root .. rw'],
    ['cpu0.......online', 'cpu0 .. online'],
    ['[    0.000412] qk: cpu0       up', '[ 0.000412] qk: cpu0 up'],
    ['     indented line', '  indented line'],
    ['v3.1 ... ok', 'v3.1 .. ok'],
    ['ends with dots .....', 'ends with dots ..'],
    ['two dots .. stay', 'two dots .. stay'],
    ['1.2.3 version', '1.2.3 version'],
  ]) assert.equal(compactLeaders(input), expected, input);
});
