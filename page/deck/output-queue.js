// Everything the deck prints goes through one queue, so a line printed while a speaker is
// still typing waits its turn instead of landing in the middle of the speech. When nothing is
// pending a job runs at once, which keeps plain printing synchronous.

export function createOutputQueue() {
  let tail = null;

  function track(promise) {
    const settled = promise.then(() => {}, () => {});
    tail = settled;
    settled.then(() => { if (tail === settled) tail = null; });
  }

  /** Runs `job` after every job queued before it; resolves with its result. */
  function enqueue(job) {
    if (!tail) {
      let result;
      try { result = job(); } catch (err) { return Promise.reject(err); }
      if (result && typeof result.then === 'function') track(result);
      return Promise.resolve(result);
    }
    const p = tail.then(() => job());
    track(p);
    return p;
  }

  /** Resolves once everything queued so far has been printed. */
  function idle() { return tail ? tail.then(() => idle()) : Promise.resolve(); }

  return { enqueue, idle, get busy() { return tail !== null; } };
}
