// Encoder workers that outlive one GIF. Starting a worker costs more than
// encoding a whole 480 × 480 frame (thread, script parse, cold code), so a job
// borrows started workers and hands them back when its file is done; the next
// job only sends its plan, which resets them. A job that is stopped or fails
// terminates the workers it holds instead: nothing of it can reach a later job,
// and the next job starts fresh ones in their place.
//
// One object URL serves every worker the pool ever starts, for as long as the
// pool lives; close() ends the idle workers and revokes it.

/** Idle workers kept beyond this are ended when they come back. */
const DEFAULT_MAX_IDLE = 4;

export class WorkerPool {
  /**
   * @param {string} workerSource the worker script's source text
   * @param {{maxIdle?: number}} [options]
   */
  constructor(workerSource, { maxIdle = DEFAULT_MAX_IDLE } = {}) {
    if (typeof workerSource !== 'string' || !workerSource) throw new Error('GIF encoder: no worker source');
    this.source = workerSource;
    this.maxIdle = maxIdle;
    /** @type {Worker[]} */
    this.idle = [];
    this.url = null;
    this.closed = false;
    /** Workers started over the pool's life, for diagnostics. */
    this.started = 0;
  }

  /**
   * Hands out `count` workers, idle ones first, started ones for the rest.
   * The caller owns them until it gives each back or ends it.
   */
  acquire(count) {
    if (this.closed) throw new Error('GIF encoder: worker pool closed');
    const workers = this.idle.splice(0, count);
    try {
      while (workers.length < count) workers.push(this._start());
    } catch (err) {
      for (const worker of workers) worker.terminate();
      throw err;
    }
    return workers;
  }

  /** Takes a worker back for a later job; it must have no work in flight. */
  release(worker) {
    if (this.closed || this.idle.length >= this.maxIdle) this.discard(worker);
    else this._park(worker);
  }

  /** Ends a worker the caller holds: a stopped or failed job's worker never comes back. */
  discard(worker) {
    worker.onmessage = null;
    worker.onerror = null;
    worker.terminate();
  }

  /**
   * Starts `count` workers ahead of the first job so that it finds them ready;
   * each encodes small warm-up frames meanwhile, so the job's first frames do
   * not run in the interpreter.
   * Once the pool has started any worker it does nothing: a job already has
   * them, or has ended them on purpose.
   * @param {number} count
   * @param {object | null} [job] the encoder's options for the job expected next, whose
   *   stage and colours the warm-up runs through as well
   */
  warm(count, job = null) {
    if (this.closed || this.started > 0) return;
    const missing = Math.min(count, this.maxIdle) - this.idle.length;
    for (let i = 0; i < missing; i++) {
      const worker = this._start();
      worker.postMessage({ type: 'warm', job });
      this._park(worker);
    }
  }

  get idleCount() {
    return this.idle.length;
  }

  /** Ends every idle worker and frees the script's URL. */
  close() {
    if (this.closed) return;
    this.closed = true;
    for (const worker of this.idle) worker.terminate();
    this.idle = [];
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
  }

  _park(worker) {
    worker.onmessage = null;
    // An idle worker that fails (its script did not start) is dropped; a later job starts another.
    worker.onerror = (event) => {
      event.preventDefault?.();
      const at = this.idle.indexOf(worker);
      if (at >= 0) this.idle.splice(at, 1);
      worker.terminate();
    };
    this.idle.push(worker);
  }

  _start() {
    if (!this.url) this.url = URL.createObjectURL(new Blob([this.source], { type: 'text/javascript' }));
    const worker = new Worker(this.url);
    this.started++;
    return worker;
  }
}

/** Pool size for a job: one core is left to the page, two to four workers. */
export function defaultWorkerCount() {
  const cores = (typeof navigator !== 'undefined' && navigator.hardwareConcurrency) || 2;
  return Math.min(4, Math.max(2, cores - 1));
}
