#pragma once
// Start-up probe for the benchmarks: added at document start, before the page's own scripts.
// It prints wall-clock times (ms since the epoch) on the console: when the page's first script is
// about to run, and when the gate has been painted: the second frame after the page's main script
// has run (it may run before the parser reaches the end of the document), or after the whole
// document is parsed for a page without a marked main script.
inline constexpr const char* kStartupProbe = R"JS(
(() => {
  let sawScript = false;
  let reported = false;
  const reportGate = () => {
    if (reported) return;
    reported = true;
    const gate = document.getElementById('gateLayer');
    console.log('QBENCH main-run ' + Date.now());
    requestAnimationFrame(() => (console.log('QBENCH first-frame ' + Date.now()), setTimeout(() => console.log('QBENCH first-frame-done ' + Date.now()), 0), requestAnimationFrame(() =>
      console.log('QBENCH ' + (gate ? 'gate-painted ' : 'painted-without-gate ') + Date.now()))));
  };
  const observer = new MutationObserver((records) => {
    for (const r of records) for (const n of r.addedNodes) {
      if (n.nodeName !== 'SCRIPT') continue;
      if (!sawScript) {
        sawScript = true;
        console.log('QBENCH first-script ' + Date.now());
      }
      if (n.dataset && n.dataset.lib === 'main') {
        console.log('QBENCH main-parsed ' + Date.now());
        observer.disconnect();
        setTimeout(reportGate, 0);
        return;
      }
    }
  });
  observer.observe(document, { childList: true, subtree: true });
  document.addEventListener('DOMContentLoaded', () => { observer.disconnect(); reportGate(); });
})();
)JS";

// Frame-rate probe: from the first frame on, every 4 s of requestAnimationFrame it prints the
// window's frames per second and its worst frame in ms.
inline constexpr const char* kFpsProbe = R"JS(
(() => {
  if (window.top !== window) return;
  const WINDOW_MS = 4000;
  let start = 0, last = 0, frames = 0, worst = 0;
  const tick = (now) => {
    if (!start) { start = last = now; }
    else { frames++; worst = Math.max(worst, now - last); last = now; }
    if (now - start >= WINDOW_MS) {
      console.log('QBENCH fps ' + (frames * 1000 / (now - start)).toFixed(1) + ' ' + worst.toFixed(0) + ' ' + Date.now());
      start = last = now; frames = 0; worst = 0;
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
})();
)JS";
