// Render-job timing inside the page, the same in both engines, added at document start ahead of
// the page's own scripts. The driver puts `window.__QRENDER = { jobs: n, settleMs: n, glass?: level,
// hostCompositing?: 'software' }` in front of it. Once the page is up it takes the gate off, holds
// the glass, waits for the scene and runs `jobs` default render jobs in a row, each timed on the
// page's own clock from the RENDER click to the thumbnail shown (its image loaded, and the next
// animation frame after that). It writes `QRENDER {json}` lines to the console: {what:'job',
// running} around each job (the driver types real key presses meanwhile), {what:'result', jobs}
// at the end, {what:'error'} if anything failed.
(() => {
  const cfg = window.__QRENDER;
  if (!cfg) return;
  // The view has no host bridge: the host would tell the page that it draws in software here.
  // What the host tells its page about drawing; its events never come in a bare view.
  if (cfg.hostCompositing) window.__HOST__ = Object.freeze({ compositing: cfg.hostCompositing, event: Object.freeze({ listen: async () => () => {} }) });
  const report = (o) => console.log('QRENDER ' + JSON.stringify(o));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
  const frame = () => new Promise((r) => requestAnimationFrame(r));

  async function oneJob() {
    const result = document.getElementById('result');
    const readout = document.getElementById('gifReadout');
    const m = { frameGap: 0, stalls: [], longTasks: [], inputDelay: 0, inputs: 0 };
    let done = false;
    let lastFrame = performance.now();
    const tick = (now) => { m.frameGap = Math.max(m.frameGap, now - lastFrame); lastFrame = now; if (!done) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    // A 10 ms timer's late turns over 50 ms: the page thread's stalls, in every engine.
    let lastTimer = performance.now();
    const timer = setInterval(() => { const now = performance.now(); if (now - lastTimer > 60) m.stalls.push(now - lastTimer - 10); lastTimer = now; }, 10);
    let observer = null;
    if ((globalThis.PerformanceObserver?.supportedEntryTypes || []).includes('longtask')) {
      observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) m.longTasks.push(e.duration); });
      observer.observe({ type: 'longtask' });
    }
    const onKey = (e) => { m.inputs++; m.inputDelay = Math.max(m.inputDelay, performance.now() - e.timeStamp); };
    window.addEventListener('keydown', onKey, true);
    const liveBefore = window.QUILL.red3o.stats().liveFrames;
    const pool = window.QuillGif?.pool;
    const before = { started: pool?.started, idle: pool?.idleCount, idleCallback: typeof requestIdleCallback === "function", at: Math.round(performance.now()),
      warm: performance.getEntriesByName('red3o-encoder-warm').map((e) => [Math.round(e.startTime), Math.round(e.duration * 10) / 10]) };

    let linkAt = 0;
    const shown = new Promise((resolve) => {
      const watch = new MutationObserver(() => {
        if (!linkAt && result.querySelector('a.dl')) linkAt = performance.now();
        const thumb = result.querySelector('img.render-thumb');
        if (!thumb) {
          if (/^(ERROR|STOPPED)/.test(readout.textContent)) { watch.disconnect(); resolve(null); }
          return;
        }
        watch.disconnect();
        const loaded = () => frame().then(() => resolve({ loaded: loadedAt, painted: performance.now() }));
        let loadedAt = 0;
        if (thumb.complete && thumb.naturalWidth) { loadedAt = performance.now(); loaded(); } else thumb.addEventListener('load', () => { loadedAt = performance.now(); loaded(); }, { once: true });
      });
      watch.observe(result, { childList: true, subtree: true });
      new MutationObserver(() => { if (/^(ERROR|STOPPED)/.test(readout.textContent)) resolve(null); }).observe(readout, { childList: true, characterData: true, subtree: true });
    });
    report({ what: 'job', running: true });
    performance.mark('qrender-start');
    const started = performance.now();
    document.getElementById('renderBtn').click();
    const end = await shown;
    done = true;
    clearInterval(timer);
    observer?.disconnect();
    window.removeEventListener('keydown', onKey, true);
    report({ what: 'job', running: false });
    if (!end) throw new Error(`render ended with "${readout.textContent}"`);
    // The page's own measures of this job, by name: count, total and longest.
    const phases = {};
    for (const e of performance.getEntriesByType('measure')) {
      if (!e.name.startsWith('red3o-') || e.startTime < started) continue;
      const p = (phases[e.name] ||= { n: 0, total: 0, max: 0, first: e.startTime - started, last: 0, each: [] });
      p.n++;
      p.each.push([Math.round(e.startTime - started), Math.round(e.duration * 10) / 10]);
      p.total += e.duration;
      p.max = Math.max(p.max, e.duration);
      p.last = e.startTime + e.duration - started;
    }
    performance.clearMeasures();
    // The file's digest, to tell whether two builds make the same GIF.
    const bytes = new Uint8Array(await (await fetch(result.querySelector('a.dl').href)).arrayBuffer());
    const digest = globalThis.crypto?.subtle
      ? 'sha256:' + [...new Uint8Array(await crypto.subtle.digest('SHA-256', bytes))].map((b) => b.toString(16).padStart(2, '0')).join('')
      : 'fnv1a:' + bytes.reduce((h, b) => Math.imul(h ^ b, 16777619) >>> 0, 2166136261).toString(16);
    return {
      digest,
      readout: readout.textContent,
      link: linkAt - started,
      loaded: end.loaded - started,
      wall: end.painted - started,
      frameGap: m.frameGap,
      stalls: m.stalls,
      longTasks: observer ? m.longTasks : null,
      inputDelay: m.inputDelay,
      inputs: m.inputs,
      liveFrames: window.QUILL.red3o.stats().liveFrames - liveBefore,
      before,
      phases,
    };
  }

  (async () => {
    try {
      while (!window.QUILL?.red3o) await sleep(50);
      document.getElementById('gateLayer')?.classList.add('hidden');
      if (cfg.glass !== undefined) window.QUILL.glass.set(cfg.glass, { hold: true });
      await window.QUILL.red3o.whenSceneReady();
      const jobs = [];
      for (let i = 0; i < (cfg.jobs || 2); i++) {
        await sleep(cfg.settleMs ?? 1000);
        jobs.push(await oneJob());
      }
      report({ what: 'result', jobs, glass: window.QUILL.glass.level().name, workers: window.QuillGif?.pool.started });
    } catch (err) {
      report({ what: 'error', message: String((err && err.stack) || err) });
    }
  })();
})();
