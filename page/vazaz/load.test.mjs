import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createChannel } from './channel.js';
import { createLoad } from './load.js';
import { HeldWorker } from './held-worker.mjs';

/** A step of the page's work on one file that the test lets finish: `hold(step, name)` / `finish(step, name)`. */
function heldSteps() {
  const held = new Map();
  const entry = (key) => {
    if (!held.has(key)) { let resolve; const promise = new Promise((r) => { resolve = r; }); held.set(key, { promise, resolve }); }
    return held.get(key);
  };
  return {
    hold: (step, name) => entry(`${step}:${name}`).promise,
    finish: (step, name) => entry(`${step}:${name}`).resolve(),
    waiting: (step, name) => held.has(`${step}:${name}`),
  };
}

const SIZES = { 'a.png': [6, 4, 60], 'b.png': [4, 6, 200] };

/**
 * A load on the real channel and jobs, behind a held worker that has no decoder of its own (the
 * page decodes, as where the worker cannot), with the page's decode and flattening held per file.
 */
function rig({ held = {} } = {}) {
  const worker = new HeldWorker();
  const channel = createChannel({ startWorker: () => worker });
  const steps = heldSteps();
  const closed = [];
  const picture = (name, what) => ({ name, what, close() { closed.push(`${what}:${name}`); } });
  const size = (name) => { const [width, height] = SIZES[name]; return { width, height, sourceWidth: width, sourceHeight: height }; };
  const shown = [];
  const failed = [];
  const loads = createLoad({
    channel,
    platform: {
      imageFileSize: async (file) => size(file.name),
      async decodeImageFile(file) {
        if (held.decode) await steps.hold('decode', file.name);
        return { source: picture(file.name, 'decoded'), ...size(file.name) };
      },
      async flattenOnPage(source, width, height) {
        if (held.flatten) await steps.hold('flatten', source.name);
        const grey = SIZES[source.name][2];
        return { pixels: { width, height, data: new Uint8ClampedArray(width * height * 4).fill(grey) }, bitmap: picture(source.name, 'flat'), clear: null };
      },
      staysOnPage: () => false,
      release: (source) => { if (source) source.close(); },
    },
    on: {
      loading() {},
      failed: (name, err) => failed.push(`${name}: ${err.message}`),
      asciiSettings: () => ({}),
      asciiFirst: () => false,
      preview() {},
      dropPreview() {},
      async shown(image) {
        shown.push(image.name);
        // What the jobs hold now: the colours of the picture they work on.
        const reply = await channel.request('extract', { count: 4 });
        image.jobsHold = reply.palette.map((c) => c.hex);
      },
    },
  });
  /** Lets the worker answer until `until()` holds. */
  async function pump(until) {
    for (let i = 0; i < 1000 && !until(); i++) {
      worker.answerAll();
      await new Promise((resolve) => setImmediate(resolve));
    }
    assert.ok(until(), 'the load went no further');
  }
  const file = (name) => new File([new Uint8Array(16)], name, { type: 'image/png' });
  return { loads, steps, closed, shown, failed, pump, file };
}

const settledFlag = (promise) => { const s = { done: false, value: undefined }; promise.then((v) => { s.done = true; s.value = v; }); return s; };

for (const [what, order] of [['the newer decode finishes first', ['b.png', 'a.png']], ['the older decode finishes first', ['a.png', 'b.png']]]) {
  test(`a newer file always wins, ${what}: the older one's decode is let go unseen`, async () => {
    const { loads, steps, closed, shown, pump, file } = rig({ held: { decode: true } });
    const a = settledFlag(loads.load(file('a.png')));
    await pump(() => steps.waiting('decode', 'a.png'));
    const b = settledFlag(loads.load(file('b.png')));
    await pump(() => steps.waiting('decode', 'b.png'));
    for (const name of order) steps.finish('decode', name);
    await pump(() => a.done && b.done);
    assert.deepEqual(a.value, { ok: false, error: 'SUPERSEDED' });
    assert.deepEqual(b.value, { ok: true, width: 4, height: 6 });
    assert.deepEqual(shown, ['b.png']);
    assert.equal(loads.image.name, 'b.png');
    assert.deepEqual(loads.image.jobsHold, ['#C8C8C8'], 'the jobs hold the newer picture');
    assert.ok(closed.includes('decoded:a.png'), 'the older decode is released');
    assert.equal(loads.inFlight, null);
  });
}

test('an older picture flattened after a newer load started never reaches the jobs, and the newer one replaces the picture on show', async () => {
  const { loads, steps, closed, shown, pump, file } = rig({ held: { flatten: true } });
  steps.finish('flatten', 'a.png');
  loads.load(file('a.png'));
  await pump(() => loads.image !== null);
  const first = loads.image;
  // b is held while it flattens; c, started meanwhile, wins.
  const b = settledFlag(loads.load(file('b.png')));
  await pump(() => steps.waiting('flatten', 'b.png'));
  const c = settledFlag(loads.load(file('a.png')));
  assert.equal(loads.inFlight !== null, true, 'EXTRACT has the newest load to wait for');
  steps.finish('flatten', 'b.png');
  await pump(() => b.done && c.done);
  assert.deepEqual(b.value, { ok: false, error: 'SUPERSEDED' });
  assert.deepEqual(shown, ['a.png', 'a.png']);
  assert.deepEqual(loads.image.jobsHold, ['#3C3C3C'], 'the older picture was never sent after the newer one');
  assert.ok(closed.includes('flat:b.png'), 'the stale flattened picture is released');
  assert.ok(closed.includes('flat:a.png') && loads.image !== first, 'the picture replaced is released');
  assert.equal(loads.image.number, 2, 'pictures shown count only those that were');
});
