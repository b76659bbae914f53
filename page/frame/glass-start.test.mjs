import { test } from 'node:test';
import assert from 'node:assert/strict';
import { drawingMode, startingGlassLevel, withSettledLevel } from './glass-start.js';

const LEVELS = 4;

test('the starting level: stored per way of drawing, else MINIMAL without a GPU and FULL elsewhere', () => {
  const cases = [
    // [stored text, mode, expected]
    [null, 'software', 3],
    [null, 'gpu', 0],
    [null, 'browser', 0],
    ['{"software":2,"gpu":1}', 'software', 2],
    ['{"software":2,"gpu":1}', 'gpu', 1],
    ['{"software":3}', 'gpu', 0],
    ['{"software":0}', 'software', 0],
    // Whatever cannot be a level reads as the default.
    ['{"software":4}', 'software', 3],
    ['{"software":-1}', 'software', 3],
    ['{"software":1.5}', 'software', 3],
    ['{"software":"3"}', 'software', 3],
    ['[2]', 'software', 3],
    ['null', 'software', 3],
    ['{not json', 'gpu', 0],
  ];
  for (const [text, mode, expected] of cases) {
    assert.equal(startingGlassLevel(text, mode, LEVELS), expected, `${text} / ${mode}`);
  }
  // A build with fewer levels never starts past its last.
  assert.equal(startingGlassLevel(null, 'software', 2), 1);
});

test('keeping a settled level leaves the other ways of drawing as they were', () => {
  const once = withSettledLevel(null, 'software', 1);
  const twice = withSettledLevel(once, 'gpu', 2);
  assert.equal(startingGlassLevel(twice, 'software', LEVELS), 1);
  assert.equal(startingGlassLevel(twice, 'gpu', LEVELS), 2);
  assert.equal(startingGlassLevel(withSettledLevel('{broken', 'gpu', 2), 'gpu', LEVELS), 2);
});

test('the way of drawing is what the desktop host says, and "browser" without one', () => {
  assert.equal(drawingMode({ compositing: 'software' }), 'software');
  assert.equal(drawingMode({ compositing: 'gpu' }), 'gpu');
  assert.equal(drawingMode({ compositing: 'other' }), 'browser');
  assert.equal(drawingMode(undefined), 'browser');
});
