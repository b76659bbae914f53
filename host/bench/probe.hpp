#pragma once
// Start-up probe for the benchmarks: added at document start, before the page's own scripts.
// It prints wall-clock times (ms since the epoch) on the console: when the page's first script is
// about to run, and when the gate has been painted (two frames after the document is parsed).
inline constexpr const char* kStartupProbe = R"JS(
(() => {
  let sawScript = false;
  new MutationObserver((records, observer) => {
    for (const r of records) for (const n of r.addedNodes) {
      if (!sawScript && n.nodeName === 'SCRIPT') {
        sawScript = true;
        console.log('QBENCH first-script ' + Date.now());
        observer.disconnect();
        return;
      }
    }
  }).observe(document, { childList: true, subtree: true });
  document.addEventListener('DOMContentLoaded', () => {
    const gate = document.getElementById('gateLayer');
    requestAnimationFrame(() => requestAnimationFrame(() =>
      console.log('QBENCH ' + (gate ? 'gate-painted ' : 'painted-without-gate ') + Date.now())));
  });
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
