import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadScript, MODULE_LABELS, STEP_MS } from './load-script.js';

test('every module has a short, visible sequence whose bar only grows and ends full', () => {
  for (const key of Object.keys(MODULE_LABELS)) {
    const { steps, total, label } = loadScript(key);
    assert.ok(steps.length >= 3, `${key}: at least three steps`);
    assert.equal(steps.at(-1).fill, 100, `${key}: ends full`);
    for (let i = 1; i < steps.length; i++) {
      assert.ok(steps[i].fill > steps[i - 1].fill, `${key}: fill grows at step ${i}`);
      assert.equal(steps[i].at - steps[i - 1].at, STEP_MS, `${key}: one bar step apart`);
    }
    assert.ok(total >= 600 && total <= 1000, `${key}: ${total} ms is between 0.6 and 1 s`);
    assert.ok(steps.at(-1).line.includes(label), `${key}: names its module when ready`);
  }
});

test('a key that names no module is refused', () => {
  for (const key of ['', 'vazaz', 'RED3O', '__proto__', 'toString']) {
    assert.throws(() => loadScript(key), /unknown module/, key);
  }
});
