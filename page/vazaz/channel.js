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
  /** the last image handed over, to hand again to a local runner taking over */
  let lastImage = null;
  const imageAcks = new Map(); // id → resolve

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
    if (lastImage) post(imageMessage(lastImage.image, lastImage.serial, nextId++));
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
    if (reply.type === 'image') {
      const resolve = imageAcks.get(reply.id);
      imageAcks.delete(reply.id);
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
      lastImage = { image, serial };
      const acked = new Promise((resolve) => imageAcks.set(id, resolve));
      ensureWorker();
      post(msg, worker ? [msg.buffer] : []);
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

    /** True while the jobs run on a worker. */
    get onWorker() { return worker !== null; },

    close() {
      if (worker) worker.terminate();
      worker = null;
    },
  };
}
