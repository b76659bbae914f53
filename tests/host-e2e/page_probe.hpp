#pragma once
// A document-start script for end-to-end tests of the shipped page inside the host: it reads the
// page's state and reports it on the console as "QTEST {json}" whenever it changes. It only
// looks; every action in those tests is real input from the X server.

inline constexpr const char* kPageProbe = R"JS(
(() => {
  const report = (what, data) => console.log('QTEST ' + JSON.stringify({ what, ...data }));
  const $ = (id) => document.getElementById(id);
  // The product of the CSS zooms from the root down to el.
  const zoomOf = (el) => {
    let z = 1;
    for (let n = el; n && n.nodeType === 1; n = n.parentElement) z *= parseFloat(getComputedStyle(n).zoom) || 1;
    return z;
  };
  // A point of the view that hits el. Engines differ on whether an element's box under a CSS
  // zoom is given zoomed or not, so both readings are tried against a hit test. A hit on el or
  // inside it wins over one on an ancestor, which the wrong reading can land on too.
  const centre = (el) => {
    if (!el) return null;
    const r = el.getBoundingClientRect();
    if (!r.width || !r.height) return null;
    const points = [1, zoomOf(el)].map((k) => ({ x: Math.round((r.x + r.width / 2) * k), y: Math.round((r.y + r.height / 2) * k) }));
    const hits = points.map(({ x, y }) => document.elementFromPoint(x, y));
    const within = hits.findIndex((hit) => hit && (hit === el || el.contains(hit)));
    const around = hits.findIndex((hit) => hit && hit.contains(el));
    return within >= 0 ? points[within] : around >= 0 ? points[around] : null;
  };
  // el's box in view coordinates: the reading whose corners, just inside, both hit el. It is
  // found apart from the page's own geometry, which the tests of pointer positions check.
  const box = (el) => {
    if (!el) return null;
    const r = el.getBoundingClientRect();
    if (!r.width || !r.height) return null;
    const hits = (x, y) => {
      const hit = document.elementFromPoint(x, y);
      return !!hit && (hit === el || el.contains(hit));
    };
    for (const k of [1, zoomOf(el)]) {
      const b = { x: r.x * k, y: r.y * k, width: r.width * k, height: r.height * k };
      if (hits(b.x + 2, b.y + 2) && hits(b.x + b.width - 2, b.y + b.height - 2)) return b;
    }
    return null;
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
      story: (() => {
        // The saved progress as the page wrote it, and what the deck shows of the story.
        let saved = null;
        try {
          const slot = localStorage.getItem('quillmor.progress.v1.current');
          const r = slot && JSON.parse(localStorage.getItem('quillmor.progress.v1.' + slot));
          if (r) saved = { chapter: r.chapter, stage: r.stage, savedAt: r.savedAt, knot: (/"previousContentObject":"([^".]+)/.exec(r.ink) || [])[1] || null };
        } catch (error) { saved = { error: String(error) }; }
        const out = $('sysOut');
        return {
          saved,
          choices: [...out.querySelectorAll('.sys-choice:not(.sys-choice-done)')].map((el) => el.textContent),
          resumed: out.textContent.includes('resuming SCENE 01'),
          last: [...out.children].slice(-8).map((el) => el.textContent),
        };
      })(),
      view: { width: innerWidth, height: innerHeight },
      // The context menu lies outside the console's zoom: its box reads the same in every engine.
      menu: shown($('quillContextMenu')) ? (({ left, top }) => ({ left, top }))($('quillContextMenu').getBoundingClientRect()) : null,
      vazaz: {
        hasImage: $('vazazDrop').classList.contains('has-image'),
        readout: $('dReadout').textContent,
        asciiReadout: $('aReadout').textContent,
        // What the ASCII view holds (and whether from the reduced decode), and the decoder's warm-up.
        ascii: (window.QUILL && window.QUILL.vazaz && window.QUILL.vazaz.state().ascii) || null,
        decodedOn: (window.QUILL && window.QUILL.vazaz && window.QUILL.vazaz.state().image || {}).decodedOn || null,
        warm: window.QUILL && window.QUILL.vazaz ? window.QUILL.vazaz.warmRounds : null,
        wasm: window.QUILL && window.QUILL.vazaz ? window.QUILL.vazaz.wasmKernel : null,
        at: {
          vazazSwitch: centre(document.querySelector('.tabswitch[data-mod="impro"]')),
          drop: centre($('vazazDrop')),
          hexTab: centre(document.querySelector('.subtab[data-view="hex"]')),
          asciiTab: centre(document.querySelector('.subtab[data-view="ascii"]')),
          ditherExport: centre($('dExportBtn')),
          asciiExport: centre($('aExportBtn')),
        },
        hexBox: shown($('hexCanvas')) ? box($('hexCanvas')) : null,
      },
      red3o: {
        readout: $('gifReadout').textContent,
        at: { render: centre($('renderBtn')), save: centre(document.querySelector('#result a.dl')) },
      },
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
  // Every click on the HEX canvas, with what the page sampled once it has handled it.
  let clicks = 0;
  window.addEventListener('click', (event) => {
    if (event.target !== $('hexCanvas')) return;
    const n = ++clicks;
    setTimeout(() => report('hexClick', { n, hex: $('hexSampleHex').textContent, readout: $('hReadout').textContent }), 0);
  }, true);
  // Not 'load': the web font's stylesheet may hold that back for as long as the network takes.
  document.addEventListener('DOMContentLoaded', () => setInterval(tick, 150));
})();
)JS";
