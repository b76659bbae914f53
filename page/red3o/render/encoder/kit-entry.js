// Entry of the page's GIF encoder script: a classic script that runs before the
// page's main script and leaves the encoder on the global `QuillGif`. The
// worker's own bundle is built first and arrives here as source text, so the
// workers start from a Blob URL and the page needs no file beside itself.

import { GifEncoder, GifAbortError } from './gif-encoder.js';

/* global __QUILL_GIF_WORKER_SOURCE__ */
const workerSource = __QUILL_GIF_WORKER_SOURCE__;

class QuillGifEncoder extends GifEncoder {
  constructor(options) {
    super({ workerSource, ...options });
  }
}

globalThis.QuillGif = Object.freeze({ GifEncoder: QuillGifEncoder, GifAbortError, workerSource });
