// The page's side of the VAZAZ worker. Requests of one kind (dither, ascii, extract) never queue
// up behind each other: while one is being worked on, a newer one waits, and a newer still
// replaces it, so dragging a slider costs one job at a time and the last position is always the
// one computed last. Answers come back in the order sent.
//
// If the worker cannot start, or fails, the same jobs run on the page instead (slower to the
// eye, but nothing is lost): whatever it held is sent again to the page's own job runner.
import { createJobs } from './jobs.js';

/**
 * @param {{startWorker?: () => Worker, localJobs?: () => ReturnType<typeof createJobs>}} [o]
 */
export function createChannel({ startWorker = null, localJobs = createJobs } = {}) {
  let worker = null;
  let local = null;
  let nextId = 1;
  /** kind → { id, msg, resolve } being worked on */
  const busy = new Map();
  /** kind → { msg, resolve } waiting for `busy` of its kind to answer */
  const waiting = new Map();
  /** makes the message of the last image handed over, to hand it again to a local runner taking over */
  let lastImage = null;
  let lastImageId = 0;
  const imageAcks = new Map(); // id → resolve
  /** Decodes the worker's warm-up ran: null until it has answered. */
  let warmRounds = null;
  /** Whether the worker runs the JPEG decoder's WebAssembly loops (known with the warm-up's answer). */
  let wasmKernel = null;

  // The worker starts with the first job, not with the page: a console that never opens VAZAZ
  // pays nothing for it.
  let workerTried = false;
  function ensureWorker() {
    if (workerTried || !startWorker) return;
    workerTried = true;
    try {
      worker = startWorker();
      worker.onmessage = (e) => answer(e.data);
      worker.onerror = (e) => { if (e && e.preventDefault) e.preventDefault(); fallBack(); };
    } catch (err) {
      console.warn('VAZAZ: no worker, working on the page:', err);
      worker = null;
    }
  }

  function fallBack() {
    if (!worker) return;
    console.warn('VAZAZ: the worker failed, working on the page from now on');
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
    worker = null;
    // Under the id it was sent with, so that a load waiting for it is answered.
    if (lastImage) post(lastImage(lastImageId));
    for (const job of busy.values()) post(job.msg);
  }

  function post(msg, transfer = []) {
    ensureWorker();
    if (worker) {
      worker.postMessage(msg, transfer);
      return;
    }
    if (!local) local = localJobs();
    // Always asynchronous, as the worker is, so callers see one behaviour.
    setTimeout(() => answer(local.handle(msg).reply), 0);
  }

  function imageMessage(image, serial, id) {
    return { type: 'image', id, serial, width: image.width, height: image.height, buffer: image.data.slice().buffer };
  }

  function answer(reply) {
    if (reply.type === 'warm') { warmRounds = reply.rounds; wasmKernel = reply.kernel; return; }
    if (reply.type === 'image' || reply.type === 'bitmap' || reply.type === 'decode' || reply.type === 'analyse') {
      const resolve = imageAcks.get(reply.id);
      imageAcks.delete(reply.id);
      // The jobs hold the flattened bitmap's pixels now: that bitmap is what to send again.
      if (reply.id === lastImageId && reply.bitmap && !reply.error) {
        const flat = reply.bitmap;
        lastImage = (id) => ({ type: 'bitmap', id, serial: reply.serial, width: flat.width, height: flat.height, bitmap: flat });
      }
      if (resolve) resolve(reply);
      return;
    }
    const job = busy.get(reply.type);
    if (!job || job.id !== reply.id) return;
    busy.delete(reply.type);
    job.resolve(reply);
    const next = waiting.get(reply.type);
    if (next) {
      waiting.delete(reply.type);
      start(reply.type, next.msg, next.resolve);
    }
  }

  function start(kind, msg, resolve) {
    const id = nextId++;
    const sent = { ...msg, type: kind, id };
    busy.set(kind, { id, msg: sent, resolve });
    post(sent);
  }

  return {
    /**
     * Hands the working image to the jobs (a copy of its bytes: the caller keeps its own).
     * @param {{width: number, height: number, data: Uint8ClampedArray}} image
     * @param {number} serial identifies the image in later answers
     * @returns {Promise<object>} once the jobs hold it
     */
    setImage(image, serial) {
      const id = nextId++;
      const msg = imageMessage(image, serial, id);
      lastImage = (again) => imageMessage(image, serial, again);
      lastImageId = id;
      const acked = new Promise((resolve) => imageAcks.set(id, resolve));
      ensureWorker();
      post(msg, worker ? [msg.buffer] : []);
      return acked;
    },

    /**
     * Hands a decoded picture to the jobs, which flatten it onto black and read its pixels
     * back (on the worker, off the page thread). The caller keeps `bitmap`.
     * @param {ImageBitmap} bitmap the picture at width × height
     * @returns {Promise<{bitmap?: ImageBitmap, error?: string}>} the flattened picture; an
     *   error when the jobs cannot draw there (then hand over pixels with setImage)
     */
    setImageBitmap(bitmap, width, height, serial) {
      const id = nextId++;
      const msg = { type: 'bitmap', id, serial, width, height, bitmap };
      lastImage = (again) => ({ ...msg, id: again });
      lastImageId = id;
      const acked = new Promise((resolve) => imageAcks.set(id, resolve));
      post(msg);
      return acked;
    },

    /**
     * Has the worker decode the file at width × height and hold it, as setImageBitmap() does with
     * a picture decoded on the page. Only on a worker.
     * @returns {Promise<{bitmap?: ImageBitmap, superseded?: true, error?: string}>} the flattened
     *   picture; an error where the worker cannot decode it (then decode it on the page)
     */
    decodeImage(file, width, height, serial) {
      ensureWorker();
      if (!worker) return Promise.resolve({ type: 'decode', serial, error: 'no worker' });
      const id = nextId++;
      lastImageId = id;
      const acked = new Promise((resolve) => imageAcks.set(id, resolve));
      worker.postMessage({ type: 'decode', id, serial, width, height, file });
      return acked;
    },

    /**
     * Has the worker decode a JPEG at a reduced scale for ASCII and EXTRACT, ahead of the full
     * picture (see analysis.js), and answer with the ASCII art for `ascii` (the job's settings)
     * at once: an ASCII request sent after the answer would queue behind the full picture's
     * flattening, which the worker is busy with by then. Only on a worker: on the page it would
     * only add work.
     * @param {ArrayBuffer|Blob} file the file's bytes (handed over), or the file
     * @returns {Promise<{ok?: true, ascii?: object, error?: string}>} `ascii`: as an ASCII job's answer
     */
    analyse(file, serial, ascii) {
      ensureWorker();
      if (!worker) return Promise.resolve({ type: 'analyse', serial, error: 'no worker' });
      const id = nextId++;
      const acked = new Promise((resolve) => imageAcks.set(id, resolve));
      worker.postMessage({ type: 'analyse', id, serial, file, ascii }, file instanceof ArrayBuffer ? [file] : []);
      return acked;
    },

    /**
     * Asks for one job. Resolves with the job's answer ({error} when it failed), or with
     * {superseded: true} when a newer request of the same kind replaced it before it started.
     * @param {'dither'|'ascii'|'extract'} kind
     */
    request(kind, msg) {
      return new Promise((resolve) => {
        if (!busy.has(kind)) { start(kind, msg, resolve); return; }
        const replaced = waiting.get(kind);
        if (replaced) replaced.resolve({ type: kind, superseded: true });
        waiting.set(kind, { msg, resolve });
      });
    },

    /**
     * Starts the worker ahead of the first picture and has it ready its JPEG decoder (see
     * warm-up.js): for the page to call when VAZAZ comes on show.
     */
    warm() {
      ensureWorker();
      if (worker) worker.postMessage({ type: 'warm' });
    },

    get warmRounds() { return warmRounds; },
    get wasmKernel() { return wasmKernel; },

    /** True while the jobs run on a worker. */
    get onWorker() { return worker !== null; },

    close() {
      if (worker) worker.terminate();
      worker = null;
    },
  };
}
