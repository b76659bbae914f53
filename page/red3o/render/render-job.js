// One run of "► RENDER": fixes the job's settings, draws the frames on the page
// thread one per turn of the event loop (WebGL has to run there) and hands each
// straight to the encoder, whose workers stage and compress them meanwhile.
// No DOM here: the scene, the encoder and the page's yield come in as functions.

import { frameAngle, frameDelayCs } from './job-text.js';
import { spinRate } from '../live-loop.js';
import { JOB_MEASURES, measure } from './timeline.js';

/**
 * @typedef {object} JobDeps
 * @property {{renderFrame: Function, getRenderSettings: Function, whenSceneReady: () => Promise<void>}} scene
 * @property {(options: object) => {addFrame: Function, finish: () => Promise<Blob>, abort: Function, onprogress: Function|null}} createEncoder
 * @property {() => Promise<void>} yieldToPage lets the page paint and take input between frames
 * @property {(step: string, ...args: any[]) => void} report progress: ('waiting'), ('rendering', done, total), ('encoding', done, total)
 */

/**
 * What the encoder is asked for a job with these settings.
 * @param {import('../scene.js').RenderSettings} settings
 */
export function encoderOptions(settings) {
  return {
    width: settings.width,
    height: settings.height,
    delayCs: frameDelayCs(settings.frames, (2 * Math.PI) / spinRate(settings.speed)),
    transparent: settings.transparent,
    // A solid BG is laid under each frame on the workers, before the stage, and every pixel
    // the object does not cover is set to the BG colour exactly after it: the background
    // stays flat instead of being dithered as a tone of its own.
    matte: settings.transparent ? null : settings.bgcolor,
    stage: settings.stage,
  };
}

export class JobStopped extends Error {
  constructor() { super('render stopped'); this.name = 'JobStopped'; }
}

export class RenderJob {
  /** @param {JobDeps} deps */
  constructor(deps) {
    this.deps = deps;
    this.stopped = false;
    this.encoder = null;
    /** @type {import('../scene.js').RenderSettings | null} */
    this.settings = null;
    this.stopWait = new Promise((resolve) => { this.wake = resolve; });
  }

  /**
   * Runs the job to its end.
   * @returns {Promise<{blob: Blob, settings: object}>}
   * @throws {JobStopped} when stop() ended it; any other error when a frame or the encoder failed
   */
  async run() {
    const { scene, createEncoder, yieldToPage, report } = this.deps;
    const started = performance.now();
    // The page's timeline holds the measures of the latest job only.
    for (const name of JOB_MEASURES) performance.clearMeasures(name);
    report('waiting');
    await Promise.race([scene.whenSceneReady(), this.stopWait]);
    this.checkStopped();

    // Everything the job depends on is read once, here: a control moved during
    // the job changes the live view, not a GIF that is half made.
    const settings = scene.getRenderSettings();
    this.settings = settings;
    const { width, height, frames } = settings;
    const encoder = createEncoder(encoderOptions(settings));
    this.encoder = encoder;
    let rendered = 0;
    encoder.onprogress = (encoded) => { if (rendered === frames) report('encoding', encoded, frames); };

    try {
      for (let i = 0; i < frames; i++) {
        const drawStart = performance.now();
        if (i === 0) measure('red3o-render-wait', started, drawStart);
        const image = scene.renderFrame({ width, height, angle: frameAngle(i, frames), background: 'transparent' });
        // Named in the page's performance timeline, so the page-thread cost of each step can be watched.
        const drawn = measure('red3o-render-frame', drawStart);
        this.checkStopped();
        encoder.addFrame(image);
        rendered = i + 1;
        report('rendering', rendered, frames);
        const yieldStart = measure('red3o-render-hand-off', drawn);
        await yieldToPage();
        measure('red3o-render-yield', yieldStart);
        this.checkStopped();
      }
      const tailStart = performance.now();
      report('encoding', encoder.encoded ?? 0, frames);
      const blob = await encoder.finish();
      measure('red3o-render-tail', tailStart);
      this.checkStopped();
      return { blob, settings };
    } catch (err) {
      encoder.abort();
      if (this.stopped) throw new JobStopped();
      throw err;
    }
  }

  /** Ends the job at once; every encoder worker is terminated. */
  stop() {
    if (this.stopped) return;
    this.stopped = true;
    this.wake();
    this.encoder?.abort();
  }

  checkStopped() {
    if (this.stopped) throw new JobStopped();
  }
}
