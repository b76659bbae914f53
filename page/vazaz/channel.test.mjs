import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createChannel } from './channel.js';
import { HeldWorker } from './held-worker.mjs';

const grey = (w, h, v) => ({ width: w, height: h, data: new Uint8ClampedArray(w * h * 4).fill(v) });
const ditherOpts = (block) => ({ opts: { pixelate: true, block, bright: 100, contrast: 100, stage: { dither: 'bayer2', levels: 2, palette: 'gray' } } });

test('while a job runs, newer requests of its kind replace each other; the last one runs next', async () => {
  const worker = new HeldWorker();
  const channel = createChannel({ startWorker: () => worker });
  channel.setImage(grey(8, 8, 128), 1);
  const first = channel.request('dither', ditherOpts(1));
  const second = channel.request('dither', ditherOpts(2));
  const third = channel.request('dither', ditherOpts(4));
  const other = channel.request('ascii', { opts: { cols: 4, ramp: [' ', '#'] } }); // another kind is not held back
  assert.deepEqual(await second, { type: 'dither', superseded: true });
  worker.answerAll();
  const a = await first;
  assert.deepEqual([a.width, a.serial], [8, 1]);
  assert.equal((await other).cols, 4);
  worker.answerAll();
  assert.equal((await third).width, 2);
  assert.deepEqual(worker.sent.filter((m) => m.type === 'dither').map((m) => m.opts.block), [1, 4], 'the replaced request never reached the worker');
});

test('without a worker the same jobs answer on the page', async () => {
  const channel = createChannel({ startWorker: () => { throw new Error('no workers here'); } });
  const warn = console.warn;
  console.warn = () => {};
  try {
    await channel.setImage(grey(4, 4, 128), 3);
    const r = await channel.request('dither', ditherOpts(1));
    assert.equal(channel.onWorker, false);
    // Bayer 2×2 at two levels on mid-grey: a checkerboard of black and white.
    const d = new Uint8ClampedArray(r.buffer);
    const at = (x, y) => d[(y * 4 + x) * 4];
    for (let y = 0; y < 4; y++) {
      for (let x = 0; x < 4; x++) {
        assert.ok(at(x, y) === 0 || at(x, y) === 255);
        if (x < 3) assert.notEqual(at(x, y), at(x + 1, y));
        if (y < 3) assert.notEqual(at(x, y), at(x, y + 1));
      }
    }
  } finally {
    console.warn = warn;
  }
});

test('a worker that fails hands its image and its running job to the page', async () => {
  const worker = new HeldWorker();
  const channel = createChannel({ startWorker: () => worker });
  const warn = console.warn;
  console.warn = () => {};
  try {
    channel.setImage(grey(6, 6, 200), 9);
    const job = channel.request('extract', { count: 4 });
    worker.onerror({ preventDefault() {} });
    const r = await job;
    assert.ok(worker.terminated);
    assert.deepEqual([r.serial, r.palette.map((c) => c.hex)], [9, ['#C8C8C8']]);
  } finally {
    console.warn = warn;
  }
});

test('a job that fails answers with its error instead of hanging', async () => {
  const channel = createChannel({});
  const r = await channel.request('ascii', { opts: { cols: 10, ramp: ['#'] } });
  assert.match(r.error, /no image/);
});
