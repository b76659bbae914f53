// Entry of the page's GIF encoder script: a classic script that runs before the
// page's main script and leaves the encoder on the global `QuillGif`. The
// worker's own bundle is built first and arrives here as source text, so the
// workers start from a Blob URL and the page needs no file beside itself.
//
// Every encoder made here shares the page's one worker pool, so a render after
// the first finds its workers started and warm. `pool: null` asks for a job
// with workers of its own, started for it and ended with it.

import { GifEncoder, GifAbortError } from './gif-encoder.js';
import { WorkerPool, defaultWorkerCount } from './worker-pool.js';

/* global __QUILL_GIF_WORKER_SOURCE__ */
const workerSource = __QUILL_GIF_WORKER_SOURCE__;
const pool = new WorkerPool(workerSource);

class QuillGifEncoder extends GifEncoder {
  constructor(options) {
    super({ ...options, workerSource, pool: options.pool === undefined ? pool : options.pool });
  }
}

globalThis.QuillGif = Object.freeze({ GifEncoder: QuillGifEncoder, GifAbortError, WorkerPool, pool, defaultWorkerCount, workerSource });
