// The job's control flow around its edges: a stop before the scene is ready,
// and a frame that fails. The scene and encoder here are small stand-ins that
// record what the job asks of them; the real ones are exercised in Chromium.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { RenderJob, JobStopped } from './render-job.js';

function recorder({ sceneReady = Promise.resolve(), failAt = -1 } = {}) {
  const log = { frames: 0, aborted: 0, reports: [] };
  const scene = {
    whenSceneReady: () => sceneReady,
    getRenderSettings: () => ({ width: 4, height: 2, frames: 3, speed: 1, transparent: false, stage: {} }),
    renderFrame: ({ width, height }) => {
      if (log.frames === failAt) throw new Error('renderer lost');
      log.frames++;
      return { data: new Uint8ClampedArray(width * height * 4) };
    },
  };
  const createEncoder = () => ({
    encoded: 0,
    addFrame() { this.encoded++; },
    finish: async () => new Blob([new Uint8Array([0x3b])]),
    abort: () => { log.aborted++; },
  });
  const deps = { scene, createEncoder, yieldToPage: () => Promise.resolve(), report: (...a) => log.reports.push(a) };
  return { log, deps };
}

test('a job runs every frame, reports progress and returns the GIF', async () => {
  const { log, deps } = recorder();
  const { blob, settings } = await new RenderJob(deps).run();
  assert.equal(log.frames, 3);
  assert.equal(settings.frames, 3);
  assert.ok(blob instanceof Blob);
  assert.deepEqual(log.reports.filter((r) => r[0] === 'rendering').map((r) => r[1]), [1, 2, 3]);
});

test('✕ while the scene is still loading ends the job at once, without drawing', async () => {
  const { log, deps } = recorder({ sceneReady: new Promise(() => {}) });
  const job = new RenderJob(deps);
  const running = job.run();
  job.stop();
  await assert.rejects(running, JobStopped);
  assert.equal(log.frames, 0);
});

test('a frame that fails ends the job with its error and ends the encoder', async () => {
  const { log, deps } = recorder({ failAt: 1 });
  await assert.rejects(new RenderJob(deps).run(), /renderer lost/);
  assert.equal(log.aborted, 1);
});
