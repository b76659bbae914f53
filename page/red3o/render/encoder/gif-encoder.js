// The page's GIF encoder: frames go in as pixel data, a pool of workers encodes
// them (shared stage, colour indexing, LZW) and the finished file comes out as
// one image/gif Blob. The workers come from a pool and go back to it when the
// file is done; a running encode can be aborted, and that ends every worker of
// the job at once.

import { planGif, planHeader } from '../gif/encode-frame.js';
import { assembleGif } from '../gif/gif-file.js';
import { WorkerPool, defaultWorkerCount } from './worker-pool.js';
import { measure } from '../timeline.js';

/** Frames waiting on one worker at a time; two keeps each worker busy while the page answers. */
const IN_FLIGHT_PER_WORKER = 2;

export class GifAbortError extends Error {
  constructor() { super('GIF encoding stopped'); this.name = 'AbortError'; }
}

/**
 * @typedef {object} GifEncoderOptions
 * @property {number} width
 * @property {number} height
 * @property {number} delayCs frame delay, 1/100 s
 * @property {boolean} [transparent=false] alpha below 128 becomes GIF transparency
 * @property {import('../../../stage/stage.js').StageOptions | null} [stage=null]
 *   run the shared stage on every frame (on the workers) before encoding it
 * @property {Array<[number, number, number]> | null} [palette] the frames' colours when known
 * @property {number} [workers] workers for this job, default from the number of cores (2–4)
 * @property {WorkerPool} [pool] where the workers come from and go back to; without one
 *   the job starts its own from `workerSource` and ends them with the file
 * @property {string} [workerSource] the worker script's source text, when no pool is given
 */

export class GifEncoder {
  /** @param {GifEncoderOptions} options */
  constructor(options) {
    const ownPool = !options.pool;
    const pool = options.pool || new WorkerPool(options.workerSource);
    this.plan = planGif(options);
    this.header = planHeader(this.plan);
    this.chunks = [];
    /** When each frame was handed over, for its round trip in the page's timeline. */
    this.handedAt = [];
    this.added = 0;
    this.encoded = 0;
    this.finishing = false;
    this.closed = false;
    this.queue = [];
    /** @type {(encoded: number, added: number) => void} */
    this.onprogress = null;
    this.stats = { methods: {}, strays: 0, workerMs: 0 };
    this._result = new Promise((resolve, reject) => { this._resolve = resolve; this._reject = reject; });
    this._result.catch(() => {}); // a job that never calls finish() must not leave an unhandled rejection
    this.pool = pool;
    this.ownPool = ownPool;
    this.workers = [];
    try {
      this.workers = pool.acquire(options.workers ?? defaultWorkerCount()).map((worker) => this._enlist(worker));
    } catch (err) {
      this._close(false);
      throw err;
    }
  }

  get workerCount() {
    return this.workers.length;
  }

  /**
   * Queues one frame. Its pixel buffer is handed to a worker (transferred), so
   * the caller must not use it afterwards.
   * @param {ImageData | {data: Uint8ClampedArray} | Uint8ClampedArray | Uint8Array} frame
   */
  addFrame(frame) {
    if (this.closed) throw new GifAbortError();
    if (this.finishing) throw new Error('GIF encoder: frame added after finish()');
    const data = frame instanceof Uint8Array || frame instanceof Uint8ClampedArray ? frame : frame.data;
    const expected = this.plan.width * this.plan.height * 4;
    if (!data || data.length !== expected) throw new RangeError(`GIF encoder: frame holds ${data ? data.length : 0} bytes, ${this.plan.width} × ${this.plan.height} RGBA needs ${expected}`);
    const buffer = data.byteOffset === 0 && data.buffer.byteLength === data.length ? data.buffer : data.slice().buffer;
    this.queue.push({ index: this.added++, buffer, at: performance.now() });
    this._dispatch();
  }

  /** No more frames: resolves with the GIF once every frame is encoded. */
  finish() {
    if (!this.closed && !this.finishing) {
      this.finishing = true;
      this._maybeDone();
    }
    return this._result;
  }

  /** Stops at once: every worker ends, finish() rejects with an AbortError. */
  abort() {
    if (this.closed) return;
    this._close(false);
    this._reject(new GifAbortError());
  }

  /** Takes a worker into the job: its handlers, then the plan, which resets whatever an earlier job left. */
  _enlist(worker) {
    const slot = { worker, busy: 0 };
    worker.onmessage = (event) => this._onMessage(slot, event.data);
    worker.onerror = (event) => {
      event.preventDefault?.();
      this._fail(new Error(`GIF encoder worker failed: ${event.message || 'script error'}`));
    };
    worker.postMessage({ type: 'plan', plan: this.plan });
    return slot;
  }

  _dispatch() {
    while (this.queue.length) {
      let best = null;
      for (const slot of this.workers) if (slot.busy < IN_FLIGHT_PER_WORKER && (!best || slot.busy < best.busy)) best = slot;
      if (!best) return;
      const { index, buffer, at } = this.queue.shift();
      this.handedAt[index] = at;
      best.busy++;
      best.worker.postMessage({ type: 'frame', index, rgba: buffer }, [buffer]);
    }
  }

  _onMessage(slot, message) {
    if (this.closed) return;
    slot.busy--;
    if (message.type === 'error') {
      this._fail(new Error(`GIF encoder: frame ${message.index + 1}: ${message.message}`));
      return;
    }
    this.chunks[message.index] = new Uint8Array(message.bytes, 0, message.length);
    const now = measure('red3o-encode-trip', this.handedAt[message.index]);
    measure('red3o-encode-frame', now - message.ms, now);
    this.encoded++;
    this.stats.methods[message.method] = (this.stats.methods[message.method] || 0) + 1;
    this.stats.strays += message.strays;
    this.stats.workerMs += message.ms;
    this.onprogress?.(this.encoded, this.added);
    this._dispatch();
    this._maybeDone();
  }

  _maybeDone() {
    if (!this.finishing || this.closed || this.encoded < this.added) return;
    let bytes;
    try {
      bytes = assembleGif(this.header, this.chunks);
    } catch (err) {
      this._fail(err);
      return;
    }
    this._close(true);
    this._resolve(new Blob([bytes], { type: 'image/gif' }));
  }

  _fail(err) {
    if (this.closed) return;
    this._close(false);
    this._reject(err);
  }

  /**
   * Lets go of the workers: after a finished file they are idle and go back to
   * the pool; after an abort or a failure they may still be working on this
   * job's frames (or be broken), so they are terminated.
   */
  _close(finished) {
    this.closed = true;
    for (const slot of this.workers) {
      if (finished) this.pool.release(slot.worker);
      else this.pool.discard(slot.worker);
    }
    this.workers = [];
    this.queue = [];
    this.chunks = [];
    if (this.ownPool) this.pool.close();
  }
}
