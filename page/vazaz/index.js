// The VAZAZ page: one loaded image, three tools on it (DITHER, ASCII, HEX). The pixel work runs
// on a worker (page/vazaz/worker.js); this file starts the page's side and wires its parts: the
// drop zone, loading, the three views, and handing the image to RED3O's TARGET.
import './vazaz.css';
import workerSource from './worker.js?worker-source';
import { createChannel } from './channel.js';
import { LoadError } from './loader.js';
import { createLoad } from './load.js';
import { createPanel } from './panel.js';
import { createDitherView } from './dither-view.js';
import { createAsciiView } from './ascii-view.js';
import { createHexView } from './hex-view.js';
import { initDropZone } from './drop-zone.js';
import { createStageSettings } from '../stage/settings.js';
import { STAGE_DEFAULTS } from '../stage/stage.js';
import { copyText } from '../kit/clipboard.js';
import { createFileSaver } from '../kit/save-file.js';

const VIEWS = ['dither', 'ascii', 'hex'];
/** How long after the page first comes up the worker starts and warms up (longer than a module switch lasts). */
const WARM_AFTER_SHOWN_MS = 1500;

function startWorker() {
  const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  // The URL is only needed while the worker's script is fetched.
  const worker = new Worker(url);
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  return worker;
}

/**
 * @param {object} [deps]
 * @param {object} [deps.sharedStage] the shared stage settings (method, LEVELS, bake), read at each call
 * @param {(source: object, meta: {name: string, width: number, height: number}) => void} [deps.setSharedImage]
 *   hands the picture on show to RED3O's TARGET
 * @param {() => {color: string, bg: string}} [deps.duotone] RED3O's COLOR and BG colour now
 * @param {(text: string) => Promise<boolean>} [deps.copy] puts text on the clipboard
 * @param {{save: (blob: Blob, name: string) => Promise<object>, needsGesture: boolean}} [deps.saver]
 *   saves the exports (page/kit/save-file.js)
 * @param {() => Worker} [deps.startWorker]
 */
export function initVazaz(deps = {}) {
  const pageEl = document.querySelector('.modpage[data-mod="impro"]');
  const $ = (id) => document.getElementById(id);
  if (!pageEl || !$('vazazDrop')) return null;
  const sharedStage = deps.sharedStage || createStageSettings();
  const shareImage = deps.setSharedImage || (() => {});
  const duotone = deps.duotone || (() => ({ color: STAGE_DEFAULTS.color, bg: STAGE_DEFAULTS.bg }));
  const copy = deps.copy || copyText;
  const saver = deps.saver || createFileSaver();
  const zone = $('vazazDrop');
  const asciiOut = $('asciiOut');
  const channel = createChannel({ startWorker: deps.startWorker || startWorker });

  let view = 'dither';
  const image = () => loads.image;
  const panel = createPanel({ $, saver, image });
  const { readout } = panel;
  const dither = createDitherView({ $, channel, panel, image, sharedStage, duotone });
  const ascii = createAsciiView({ $, channel, panel, image, copy, onShown: () => setView(view) });
  const hex = createHexView({ $, channel, panel, image, loadInFlight: () => loads.inFlight, copy });

  function setView(next) {
    if (!VIEWS.includes(next)) throw new RangeError(`VAZAZ: no view ${JSON.stringify(next)}`);
    view = next;
    pageEl.querySelectorAll('.subtab').forEach((t) => t.classList.toggle('active', t.dataset.view === next));
    pageEl.querySelectorAll('.vz-options > .box').forEach((b) => b.classList.toggle('viewdim', b.dataset.view !== next));
    pageEl.querySelectorAll('.vz-readout, .vz-export').forEach((el) => el.classList.toggle('hidden', el.dataset.view !== next));
    pageEl.querySelectorAll('.vz-display').forEach((el) => el.classList.toggle('hidden', !(image() || (el === asciiOut && ascii.hasPicture)) || el.dataset.view !== next));
  }
  pageEl.querySelectorAll('.subtab').forEach((t) => t.addEventListener('click', () => setView(t.dataset.view)));

  const LABELS = {
    dBlock: (v) => String(v),
    dBright: (v) => `${v}%`,
    dContrast: (v) => `${v}%`,
    aCols: (v) => String(v),
    hexCount: (v) => String(v),
  };
  for (const [id, fmt] of Object.entries(LABELS)) {
    const el = $(id);
    const show = () => { $(`${id}Label`).textContent = fmt(el.value); };
    el.addEventListener('input', show);
    el.addEventListener('change', show);
  }

  function loadFailed(name, err) {
    const reason = err instanceof LoadError ? err.message : 'CANNOT DECODE';
    const what = image() ? ' — KEPT THE CURRENT IMAGE' : '';
    const text = `ERROR: ${reason}: ${name || 'UNNAMED FILE'}${what}`;
    for (const p of ['d', 'a', 'h']) readout(p, text);
    if (!(err instanceof LoadError)) console.error('VAZAZ: load failed:', err);
  }

  const loads = createLoad({
    channel,
    on: {
      loading(name) { for (const p of ['d', 'a', 'h']) readout(p, `LOADING ${name.toUpperCase()}…`, 'busy'); },
      failed: loadFailed,
      asciiSettings: ascii.settings,
      asciiFirst: () => view === 'ascii',
      preview: ascii.preview,
      dropPreview: ascii.dropPreview,
      shown(img) {
        ascii.follow(img);
        dither.reset();
        hex.show(img);
        zone.classList.add('has-image');
        for (const id of ['dExportBtn', 'aCopyBtn', 'aExportBtn', 'hexGenBtn']) $(id).disabled = false;
        setView(view);
        shareImage(img.shared || img.bitmap, { name: img.name, width: img.width, height: img.height });
        const scaled = img.sourceWidth !== img.width ? ` (FROM ${img.sourceWidth}×${img.sourceHeight})` : '';
        readout('h', `${img.name.toUpperCase()} ${img.width}×${img.height}${scaled} — CLICK TO SAMPLE`, 'ok');
        return Promise.all([dither.recompute(), ascii.recompute()]);
      },
    },
  });

  const shown = () => pageEl.style.display !== 'none' && pageEl.isConnected;
  initDropZone({
    zone,
    fileInput: $('vazazFile'),
    load: loads.load,
    failed: loadFailed,
    // With an image loaded, a click in HEX samples and in ASCII leaves the text to be selected.
    clickBrowses: (e) => !(image() && view !== 'dither') && e.target !== asciiOut,
    pageShown: shown,
  });

  // RED3O's colours and the shared stage settings are read when DITHER computes; changes made
  // on the RED3O page show the next time this page comes up.
  // The first time the page comes up, the worker starts and readies itself for a picture, once
  // the module switch that shows the page is over: starting a worker inside it cost the switch
  // its length on a throttled CPU. (A picture chosen sooner starts the worker itself.)
  let warmed = false;
  new MutationObserver(() => {
    if (!shown()) return;
    if (!warmed) {
      warmed = true;
      setTimeout(() => channel.warm(), WARM_AFTER_SHOWN_MS);
    }
    if (image()) dither.recompute();
  }).observe(pageEl, { attributes: true, attributeFilter: ['style'] });

  setView('dither');

  return {
    loadFile: loads.load,
    setView,
    recomputeDither: dither.recompute,
    recomputeAscii: ascii.recompute,
    extract: hex.extract,
    exportDither: dither.exportPng,
    exportAscii: ascii.exportPng,
    copyAscii: ascii.copy,
    sampleAtClient: hex.sampleAtClient,
    get view() { return view; },
    get onWorker() { return channel.onWorker; },
    /** Decodes the worker's warm-up ran (null until it is done). */
    get warmRounds() { return channel.warmRounds; },
    /** Whether the worker decodes JPEGs with its WebAssembly loops (null until the warm-up is done). */
    get wasmKernel() { return channel.wasmKernel; },
    /** The newest DITHER job: its pixels are on the canvas once it settles. */
    ditherJob: () => dither.job,
    /** What the views currently hold, for diagnostics. */
    state: () => {
      const img = image();
      return {
        view,
        // `serial`: which picture shown this is; `decodedOn`: where it was decoded, 'worker' or 'page'.
        image: img && { name: img.name, width: img.width, height: img.height, sourceWidth: img.sourceWidth, sourceHeight: img.sourceHeight, serial: img.number, decodedOn: img.decodedOn },
        dither: dither.state(),
        // `reduced`: read from a reduced-scale decode of the file rather than the working image.
        ascii: ascii.state(),
        ...hex.state(),
      };
    },
  };
}
