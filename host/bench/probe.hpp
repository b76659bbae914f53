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
