// DITHER timing inside the page, the same in both engines. Defines window.__measureDither(runs)
// on the VAZAZ page with an image loaded: per slider input, the time to the job's pixels being
// written and to the next animation frame after that; then 2 s left alone and a 2 s drag (one
// input per frame), with the page thread's stalls over 50 ms counted in each (long tasks too
// where the engine reports them). window.__measureAscii(runs, bytes) loads a JPEG `runs` times
// with the ASCII view shown and times each from the load to its art on screen (the next frame
// after the text changed). Where `window.__QVAZAZ` is set (the host's engine, added at document
// start) it also walks the page there itself and reports as `QVAZAZ {json}` lines.
(() => {
  const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  window.__measureDither = async (runs) => {
    const slider = document.getElementById('dBright');
    const times = [];
    const jobs = [];
    for (let i = 0; i < runs * 2; i++) {
      await sleep(100);
      const t = performance.now();
      slider.value = String(100 + ((i % 2) ? 10 : -10));
      slider.dispatchEvent(new Event('input', { bubbles: true }));
      // The input handler has sent the job; wait for that one (asking again would queue a second).
      await window.QUILL.vazaz.ditherJob();
      jobs.push(performance.now() - t);
      await frame();
      times.push(performance.now() - t);
    }
    // A 10 ms timer's late turns over 50 ms: the page thread's stalls, in every engine.
    const stallsIn = async (during) => {
      const found = [];
      let last = performance.now();
      const timer = setInterval(() => { const now = performance.now(); if (now - last > 60) found.push(now - last - 10); last = now; }, 10);
      await during();
      clearInterval(timer);
      return found;
    };
    // 2 s left alone first: what the page's own frames cost here.
    const idleStalls = await stallsIn(() => sleep(2000));
    const long = [];
    let observer = null;
    if (typeof PerformanceObserver === 'function' && (PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
      observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) long.push(e.duration); });
      observer.observe({ type: 'longtask' });
    }
    const stalls = await stallsIn(async () => {
      const end = performance.now() + 2000;
      let v = 40;
      while (performance.now() < end) {
        v = v >= 180 ? 40 : v + 2;
        slider.value = String(v);
        slider.dispatchEvent(new Event('input', { bubbles: true }));
        await frame();
      }
      await window.QUILL.vazaz.ditherJob();
      await sleep(200);
    });
    if (observer) observer.disconnect();
    return { times, jobs, long: observer ? long : null, stalls, idleStalls, onWorker: window.QUILL.vazaz.onWorker, glass: window.QUILL.glass.level().name };
  };

  window.__measureAscii = async (runs, bytes) => {
    const vazaz = window.QUILL.vazaz;
    const out = document.getElementById('asciiOut');
    const view = vazaz.view;
    vazaz.setView('ascii');
    const times = [];
    let reduced = 0;
    for (let i = 0; i < runs; i++) {
      await sleep(300);
      const file = new File([bytes], `photo-${i}.jpg`, { type: 'image/jpeg' });
      const t = performance.now();
      const shown = new Promise((resolve) => {
        const watch = new MutationObserver(() => { watch.disconnect(); frame().then(() => resolve(performance.now() - t)); });
        watch.observe(out, { childList: true, characterData: true, subtree: true });
      });
      const loaded = vazaz.loadFile(file);
      times.push(await shown);
      await loaded;
      if (vazaz.state().ascii.reduced) reduced++;
    }
    vazaz.setView(view);
    return { times, reduced };
  };

  const cfg = window.__QVAZAZ;
  if (!cfg) return;
  // What the host tells its page about drawing; its events never come in a bare view.
  if (cfg.hostCompositing) window.__HOST__ = Object.freeze({ compositing: cfg.hostCompositing, event: Object.freeze({ listen: async () => () => {} }) });
  const report = (o) => console.log('QVAZAZ ' + JSON.stringify(o));
  (async () => {
    try {
      while (!window.QUILL) await sleep(100);
      document.getElementById('gateLayer')?.classList.add('hidden');
      window.QUILL.sidebar.showModule('impro', { sequence: false });
      if (cfg.glass !== undefined) window.QUILL.glass.set(cfg.glass, { hold: true });
      if (cfg.css) document.head.appendChild(Object.assign(document.createElement('style'), { textContent: cfg.css }));
      const bytes = Uint8Array.from(atob(cfg.jpeg), (c) => c.charCodeAt(0));
      await window.QUILL.vazaz.loadFile(new File([bytes], 'photo.jpg', { type: 'image/jpeg' }));
      while (!window.QUILL.vazaz.state().dither) await sleep(100);
      await sleep(cfg.settleMs ?? 1000);
      const dither = await window.__measureDither(cfg.runs);
      report({ what: 'dither', ...dither, ascii: await window.__measureAscii(cfg.runs, bytes) });
    } catch (err) {
      report({ what: 'error', message: String(err && err.stack || err) });
    }
  })();
})();
