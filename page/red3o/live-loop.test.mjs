import { test, beforeEach, afterEach } from 'node:test';
import assert from 'node:assert/strict';
import { LiveLoop } from './live-loop.js';

// The loop runs against a stand-in for the browser: refreshes are fired by hand at chosen times.
let callbacks;
const saved = {};
beforeEach(() => {
  callbacks = [];
  for (const name of ['document', 'MutationObserver', 'requestAnimationFrame', 'performance']) saved[name] = globalThis[name];
  globalThis.document = { visibilityState: 'visible', addEventListener() {} };
  globalThis.MutationObserver = class { observe() {} };
  globalThis.requestAnimationFrame = (fn) => { callbacks.push(fn); return callbacks.length; };
  Object.defineProperty(globalThis, 'performance', { value: { now: () => 0 }, configurable: true, writable: true });
});
afterEach(() => {
  for (const [name, value] of Object.entries(saved)) Object.defineProperty(globalThis, name, { value, configurable: true, writable: true });
});

const shownPage = () => ({ isConnected: true, getClientRects: () => [{}], checkVisibility: () => true });

/** Fires `count` refreshes `intervalMs` apart after `fromMs`; returns the dt of every frame drawn. */
function refresh(loop, intervalMs, count, fromMs = 0) {
  const drawn = [];
  loop.drawFrame = (dt) => drawn.push(dt);
  for (let i = 1; i <= count; i++) {
    const pending = callbacks.splice(0);
    for (const fn of pending) fn(fromMs + i * intervalMs);
  }
  return drawn;
}

test('the live view draws at most one frame per least interval, and its spin time is the time shown', () => {
  const cases = [
    // [refresh interval, least interval, refreshes, frames drawn]
    ['60 Hz, no least interval', 1000 / 60, 0, 120, 120],
    ['60 Hz, 30 fps asked', 1000 / 60, 1000 / 30, 120, 60],
    ['144 Hz, 30 fps asked', 1000 / 144, 1000 / 30, 288, 58],
    ['20 Hz (slower than asked), 30 fps asked', 50, 1000 / 30, 40, 40],
  ];
  for (const [name, interval, least, refreshes, expected] of cases) {
    callbacks = [];
    const loop = new LiveLoop(shownPage(), () => {}, { minFrameMs: () => least });
    const drawn = refresh(loop, interval, refreshes);
    assert.ok(Math.abs(drawn.length - expected) <= 2, `${name}: ${drawn.length} frames drawn, ${expected} expected`);
    // The spin advances by the time between drawn frames: nothing is lost by the skipped ones.
    const spun = drawn.reduce((a, b) => a + b, 0);
    assert.ok(Math.abs(spun - (interval * refreshes) / 1000) <= Math.max(least, interval) / 1000 + 1e-9, `${name}: spun ${spun.toFixed(3)} s`);
  }
});

test('the least interval is asked at every refresh, so a change of it takes effect at once', () => {
  let least = 0;
  const loop = new LiveLoop(shownPage(), () => {}, { minFrameMs: () => least });
  assert.equal(refresh(loop, 1000 / 60, 60).length, 60);
  least = 1000 / 30;
  assert.ok(Math.abs(refresh(loop, 1000 / 60, 60, 1000).length - 30) <= 1);
});
