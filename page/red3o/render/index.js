// RED3O's render job on the page: "► RENDER" starts one job, "✕" stops it, and
// the readout and result area follow it. One job runs at a time.

import './render.css';
import * as scene from '../scene.js';
import { RenderJob, JobStopped, encoderOptions } from './render-job.js';
import { ResultView } from './result-view.js';
import { frameAngle } from './job-text.js';
import { measure } from './timeline.js';
import { pageTurns } from './page-turns.js';

/** Resolves in a later task, after the tasks queued now (input among them); never clamped as timers are. */
function nextTask() {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => resolve();
    channel.port2.postMessage(0);
  });
}

/** Resolves once the page has drawn its next frame: a task after that frame's callbacks. */
function nextFrame() {
  return new Promise((resolve) => requestAnimationFrame(() => nextTask().then(resolve)));
}

/** The job's yield between two output frames: the page draws a frame once per slice of time. */
function jobTurns() {
  return pageTurns({ now: () => performance.now(), nextFrame, nextTask, drawing: () => document.visibilityState === 'visible' });
}

/**
 * Starts the encoder's workers once the scene is ready and the page is idle, so
 * that the first render, not only later ones, finds them started, their script
 * parsed and their pixel loops compiled: each runs small warm-up frames through
 * the job the controls describe now. They cost little while they wait (an idle
 * thread each), and a page that has just started is the moment when nothing
 * else wants the cores.
 */
function warmEncoderWhenIdle() {
  const warm = () => {
    const kit = globalThis.QuillGif;
    if (!kit?.pool) return;
    let job = null;
    try {
      job = encoderOptions(scene.getRenderSettings());
    } catch {
      // Workers warmed on the plain paths still spare the first job their start.
    }
    const started = performance.now();
    kit.pool.warm(kit.defaultWorkerCount(), job);
    measure('red3o-encoder-warm', started);
  };
  scene.whenSceneReady().then(() => whenIdle(warm), () => {});
}

/**
 * Calls `fn` when the page has time to spare. Where the engine has no idle
 * callbacks (WebKit), that is just after a frame: a whole frame's time is
 * ahead of it.
 */
function whenIdle(fn) {
  if (typeof requestIdleCallback === 'function') requestIdleCallback(fn, { timeout: 1000 });
  else nextFrame().then(fn);
}

function createEncoder(options) {
  const kit = globalThis.QuillGif;
  if (!kit) throw new Error('GIF encoder missing from the page');
  return new kit.GifEncoder(options);
}

/**
 * Wires the OUTPUT box's buttons and the readout. Call once, after the RED3O
 * markup is in the document. `saver` saves the GIF when its link is clicked
 * (page/kit/save-file.js).
 * @returns {{start: () => Promise<void>, stop: () => void, readonly running: boolean} | null}
 */
export function initRenderJob(root = document, { saver } = {}) {
  const byId = (id) => root.querySelector(`#${id}`);
  const els = {
    renderBtn: byId('renderBtn'),
    stopBtn: byId('stopBtn'),
    lamp: byId('gifLamp'),
    readout: byId('gifReadout'),
    result: byId('result'),
  };
  const missing = Object.entries(els).filter(([, el]) => !el).map(([name]) => name);
  if (missing.length) throw new Error(`render job: #${missing.join(', #')} missing from the page`);

  const view = new ResultView(els, { saver });
  let job = null;

  async function start() {
    if (job) return; // one job at a time
    const current = new RenderJob({
      scene,
      createEncoder,
      yieldToPage: jobTurns(),
      report: (step, done, total) => { if (job === current) view.progress(step, done, total, current.settings); },
    });
    job = current;
    view.showBusy();
    try {
      const { blob, settings } = await current.run();
      const shownStart = performance.now();
      view.showDone(blob, settings);
      measure('red3o-render-show', shownStart);
    } catch (err) {
      if (err instanceof JobStopped) view.showStopped();
      else {
        console.error('render job failed:', err);
        view.showError(err);
      }
    } finally {
      job = null;
    }
  }

  function stop() {
    job?.stop();
  }

  els.renderBtn.addEventListener('click', () => { start(); });
  els.stopBtn.addEventListener('click', stop);
  warmEncoderWhenIdle();

  const api = {
    start,
    stop,
    get running() { return job !== null; },
    /**
     * Diagnostics for benchmarks: the raw frames a job would render now, before
     * the stage, with the settings they were drawn with.
     */
    async captureFrames() {
      await scene.whenSceneReady();
      const settings = scene.getRenderSettings();
      const { width, height, frames } = settings;
      const images = [];
      for (let i = 0; i < frames; i++) images.push(scene.renderFrame({ width, height, angle: frameAngle(i, frames) }));
      return { settings, images };
    },
  };
  return api;
}
