// Frame-rate probe, added at document start ahead of the page's own scripts. The driver puts
// `window.__QBENCH = { effects: bool, seconds: n, keys: n, css?: extra style text, gateOnly?: bool, noAudio?: bool, hostCompositing?: 'software', holdGlass?: level }` in front of it. It walks the
// console through its moments on its own and writes one line per figure to the console as
// `QBENCH {json}`; the keys it asks for with {what:'keys'} are typed by the driver as real
// key presses, so their path through the engine's input queue is part of what is timed.
(() => {
  const cfg = window.__QBENCH || {};
  // NOAUDIO=1: the page as on a machine without Web Audio, to tell the sound's share of a figure.
  if (cfg.noAudio) { delete window.AudioContext; delete window.webkitAudioContext; window.AudioContext = undefined; }
  // hostCompositing: how the host would tell the page it draws (its bridge carries nothing else
  // the page reads before the first frame).
  // What the host tells its page about drawing; its events never come in a bare view.
  if (cfg.hostCompositing) window.__HOST__ = Object.freeze({ compositing: cfg.hostCompositing, event: Object.freeze({ listen: async () => () => {} }) });
  // holdGlass: the level is held there once the page's diagnostics are up.
  if (cfg.holdGlass !== undefined) {
    const hold = setInterval(() => {
      if (!window.QUILL) return;
      clearInterval(hold);
      window.QUILL.glass.set(cfg.holdGlass, { hold: true });
    }, 50);
  }
  const report = (o) => console.log('QBENCH ' + JSON.stringify(o));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

  // Frames: every requestAnimationFrame time since the probe started.
  const frames = [];
  const onFrame = (t) => { frames.push(t); requestAnimationFrame(onFrame); };
  requestAnimationFrame(onFrame);
  // Stalls: a 10 ms timer's late turns, each with what the page was doing then (a flicker dip,
  // the glass level), to tell which work holds the page thread.
  const stalls = [];
  let lastTick = performance.now();
  setInterval(() => {
    const now = performance.now();
    if (now - lastTick > 80) {
      const dip = !!document.querySelector('.flicker-dip');
      stalls.push({ at: Math.round(now), ms: Math.round(now - lastTick), dip, glass: document.documentElement.getAttribute('data-glass') || '0' });
    }
    lastTick = now;
  }, 10);
  const framesBetween = (a, b) => frames.filter((t) => t >= a && t <= b);
  function frameFigures(a, b) {
    const ts = framesBetween(a, b);
    let worst = 0;
    for (let i = 1; i < ts.length; i++) worst = Math.max(worst, ts[i] - ts[i - 1]);
    const fps = ts.length > 1 ? (ts.length - 1) / ((ts[ts.length - 1] - ts[0]) / 1000) : 0;
    return { fps: Math.round(fps * 10) / 10, worst: Math.round(worst) };
  }
  async function measure(name, seconds = cfg.seconds || 5) {
    const a = performance.now();
    report({ what: 'window', scene: name });
    await sleep(seconds * 1000);
    const glass = Number(document.documentElement.getAttribute('data-glass') || 0);
    report({ what: 'frames', scene: name, glass, ...frameFigures(a, performance.now()) });
  }

  // Echo: from the key press to the end of the rendering update that shows the character.
  const echoes = [];
  const painted = () => new Promise((r) => requestAnimationFrame(() => {
    const ch = new MessageChannel();
    ch.port1.onmessage = () => r(Date.now());
    ch.port2.postMessage(0);
  }));
  function watchEcho(typed) {
    let before = typed.textContent;
    new MutationObserver(() => {
      const now = typed.textContent;
      if (now.length === before.length + 1 && now.startsWith(before)) painted().then((at) => echoes.push({ ch: now.at(-1), at }));
      before = now;
    }).observe(typed, { childList: true, characterData: true, subtree: true });
  }
  async function askKeys(scene, n) {
    echoes.length = 0;
    report({ what: 'keys', scene, n });
    const end = Date.now() + 60000;
    while (echoes.length < n && Date.now() < end) await sleep(50);
    report({ what: 'echoes', scene, echoes: echoes.slice() });
    report({ what: 'stalls', scene, stalls: stalls.splice(0) });
    await sleep(300);
  }
  const shown = (el) => el && !el.classList.contains('hidden') && getComputedStyle(el).display !== 'none';
  // When a layer was last shown and hidden, noted as the class changes (a poll would only see
  // it at the next timer, which on a slow page comes late).
  function layerTimes(el) {
    const times = { shown: null, hidden: null };
    new MutationObserver(() => {
      if (shown(el)) { if (times.shown === null || times.hidden !== null) { times.shown = performance.now(); times.hidden = null; } }
      else if (times.shown !== null && times.hidden === null) times.hidden = performance.now();
    }).observe(el, { attributes: true, attributeFilter: ['class'] });
    return times;
  }

  async function untilTrue(check, limit = 120000) {
    const end = performance.now() + limit;
    while (!check()) { if (performance.now() > end) throw new Error('timed out'); await sleep(10); }
  }

  async function run() {
    if (!cfg.effects) {
      const style = document.createElement('style');
      style.textContent = '*, *::before, *::after { filter: none !important; backdrop-filter: none !important; ' +
        '-webkit-backdrop-filter: none !important; mix-blend-mode: normal !important; }' +
        '.bloom, .bloom2, .scanlines, .vignette, .glass-tint { display: none !important; }';
      document.head.appendChild(style);
    }
    if (cfg.css) {
      const style = document.createElement('style');
      style.textContent = cfg.css;
      document.head.appendChild(style);
    }
    // The idle gate is measured once the page has finished setting up behind it.
    await untilTrue(() => window.QUILL, 180000);
    await sleep(2000);
    stalls.length = 0;
    await measure('gate');
    if (cfg.gateOnly) { report({ what: 'done' }); return; }
    await askKeys('gate', cfg.keys || 20);
    report({ what: 'start' });
    const layer = document.getElementById('bootLayer');
    const bootTimes = layerTimes(layer);
    await untilTrue(() => bootTimes.hidden !== null);
    const bootFrom = bootTimes.shown;
    const bootTo = bootTimes.hidden;
    report({ what: 'boot', ms: Math.round(bootTo - bootFrom), ...frameFigures(bootFrom, bootTo) });
    await sleep(2000);
    stalls.length = 0;
    await measure('console');
    await askKeys('console', cfg.keys || 20);
    const loadTimes = layerTimes(document.getElementById('loadLayer'));
    document.querySelector('.tabswitch[data-mod="impro"]').click();
    await untilTrue(() => loadTimes.hidden !== null, 60000);
    const switchFrom = loadTimes.shown;
    const switchTo = loadTimes.hidden;
    report({ what: 'switch', ms: Math.round(switchTo - switchFrom), ...frameFigures(switchFrom, switchTo) });
    report({ what: 'done' });
  }

  // The gate is painted and takes typing at the second frame after the page's main script has
  // run (it may come before the parser reaches the end of the document); the main script is seen
  // as the parser inserts it, and frames are asked for once it has run. A page without a marked
  // main script: the second frame after the whole document is parsed.
  let gateReported = false;
  const reportGate = () => {
    if (gateReported) return;
    gateReported = true;
    requestAnimationFrame(() => requestAnimationFrame(() => report({ what: 'gate-painted', at: Date.now() })));
  };
  const mainSeen = new MutationObserver(() => {
    if (!document.querySelector('script[data-lib="main"]')) return;
    mainSeen.disconnect();
    setTimeout(reportGate, 0);
  });
  mainSeen.observe(document, { childList: true, subtree: true });
  document.addEventListener('DOMContentLoaded', () => {
    mainSeen.disconnect();
    reportGate();
    watchEcho(document.getElementById('sysTyped'));
    run().catch((e) => report({ what: 'error', message: String(e && e.message || e) }));
  });
})();
