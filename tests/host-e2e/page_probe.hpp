#pragma once
// A document-start script for end-to-end tests of the shipped page inside the host: it reads the
// page's state and reports it on the console as "QTEST {json}" whenever it changes. It only
// looks; every action in those tests is real input from the X server.

inline constexpr const char* kPageProbe = R"JS(
(() => {
  const report = (what, data) => console.log('QTEST ' + JSON.stringify({ what, ...data }));
  const $ = (id) => document.getElementById(id);
  const centre = (el) => {
    if (!el) return null;
    const r = el.getBoundingClientRect();
    return r.width && r.height ? { x: Math.round(r.x + r.width / 2), y: Math.round(r.y + r.height / 2), left: Math.round(r.x), width: Math.round(r.width) } : null;
  };
  const shown = (el) => !!el && !el.classList.contains('hidden') && getComputedStyle(el).display !== 'none';
  function state() {
    const page = [...document.querySelectorAll('#tbody > .modpage')].find((p) => getComputedStyle(p).display !== 'none');
    return {
      levels: ['volAmb', 'volBoot', 'volClick', 'volKey'].map((id) => $(id + 'Label').textContent),
      module: page ? page.dataset.mod : null,
      gate: shown($('gateLayer')),
      booting: shown($('bootLayer')),
      consoleReady: $('sysOut').textContent.includes('console ready'),
      loading: shown($('loadLayer')),
      display: shown($('settingsDisplayBox')),
      windowButton: $('settingsWindowModeBtn').textContent,
      windowButtonEnabled: !$('settingsWindowModeBtn').disabled,
      windowStatus: $('settingsWindowStatus').textContent,
      strip: shown($('winDragHandle')),
      view: { width: innerWidth, height: innerHeight },
      at: {
        settingsSwitch: centre(document.querySelector('.tabswitch[data-mod="settings"]')),
        volAmb: centre($('volAmb')),
        volKey: centre($('volKey')),
        windowButton: centre($('settingsWindowModeBtn')),
      },
    };
  }
  let last = '';
  const tick = () => {
    let now;
    try { now = state(); } catch (error) { now = { error: String(error) }; }
    const text = JSON.stringify(now);
    if (text !== last) { last = text; report('state', now); }
  };
  window.addEventListener('load', () => setInterval(tick, 150));
})();
)JS";
