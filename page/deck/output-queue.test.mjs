import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createOutputQueue } from './output-queue.js';

const tick = (ms) => new Promise((r) => setTimeout(r, ms));

test('jobs run in order; a synchronous job runs at once when idle', async () => {
  const q = createOutputQueue();
  const log = [];
  q.enqueue(() => log.push('a'));
  assert.deepEqual(log, ['a'], 'idle queue runs synchronously');
  q.enqueue(async () => { await tick(20); log.push('slow'); });
  const after = q.enqueue(() => { log.push('b'); return 42; });
  assert.deepEqual(log, ['a'], 'waits behind the slow job');
  assert.equal(q.busy, true);
  assert.equal(await after, 42);
  await q.idle();
  assert.deepEqual(log, ['a', 'slow', 'b']);
  assert.equal(q.busy, false);
});

test('a failing job rejects its own promise and does not stop the queue', async () => {
  const q = createOutputQueue();
  const log = [];
  q.enqueue(async () => { await tick(5); });
  const failed = q.enqueue(() => { throw new Error('x'); });
  const next = q.enqueue(() => log.push('next'));
  await assert.rejects(failed, /x/);
  await next;
  assert.deepEqual(log, ['next']);
  await assert.rejects(createOutputQueue().enqueue(() => { throw new Error('sync'); }), /sync/);
});
