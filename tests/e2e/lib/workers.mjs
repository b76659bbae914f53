// Waits on the page's workers by their starts and ends, in either engine. The browser tells of a
// terminated worker a moment after the page let it go, later still on a busy machine.

/**
 * Resolves true once `done()` holds, asking it again at each worker the page starts or ends;
 * false if it still does not hold after `timeout` ms.
 */
export async function untilWorkers(page, done, { timeout = 15000 } = {}) {
  const end = Date.now() + timeout;
  // The host lane hears of workers only in the page's answers: it asks for the next change.
  if (typeof page.waitForWorkerChange === 'function') {
    while (!done() && Date.now() < end) await page.waitForWorkerChange(end - Date.now());
    return done();
  }
  if (done()) return true;
  return new Promise((resolve) => {
    let timer = null;
    const finish = (value) => {
      if (timer === null) return;
      clearTimeout(timer);
      timer = null;
      page.off('worker', watch);
      resolve(value);
    };
    const check = () => { if (done()) finish(true); };
    function watch(worker) {
      worker.on('close', check);
      check();
    }
    timer = setTimeout(() => finish(done()), timeout);
    page.on('worker', watch);
    for (const worker of page.workers()) worker.on('close', check);
  });
}
