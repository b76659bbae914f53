// The VAZAZ page: one loaded image, three tools on it (DITHER, ASCII, HEX). The pixel work runs
// on a worker (page/vazaz/worker.js); this file is the page's side: controls, views, loading,
// exports, and handing the image to RED3O's TARGET.
import './vazaz.css';
import workerSource from './worker.js?worker-source';
import { createChannel } from './channel.js';
import { admitFile, decodeImageFile, drawsNothing, emptyCanvas, flattenOnPage, imageFileSize, isSvg, leftOutOfDrop, LoadError } from './loader.js';
import { jpegRefusal } from './jpeg-reduced.js';
import { mayBeJpeg } from './analysis.js';
import { expandBlocks } from './preprocess.js';
import { graphemes, rampChars, CELL_ASPECT } from './ascii-art.js';
import { pixelAt, hexText, rgbText, captureColour, CAPTURED_CAP } from './geometry.js';
import { createStageSettings } from '../stage/settings.js';
import { STAGE_DEFAULTS } from '../stage/stage.js';
import { copyText } from '../kit/clipboard.js';
import { pointerInElement } from '../kit/zoom-geometry.js';
import { createFileSaver, savedText, savingText, canvasPngNow } from '../kit/save-file.js';

const VIEWS = ['dither', 'ascii', 'hex'];
const COPY_FEEDBACK_MS = 1600;
/** A DITHER job still running after this long says so in the readout. */
const SLOW_JOB_MS = 250;
/** How long after the page first comes up the worker starts and warms up (a module switch lasts 870 ms). */
const WARM_AFTER_SHOWN_MS = 1500;
/** With ASCII on show, the full decode of a JPEG waits this long at the most for the reduced one's art. */
const ASCII_FIRST_MS = 250;


function startWorker() {
  const url = URL.createObjectURL(new Blob([workerSource], { type: 'text/javascript' }));
  // The URL is only needed while the worker's script is fetched.
  const worker = new Worker(url);
  setTimeout(() => URL.revokeObjectURL(url), 10000);
  return worker;
}

const canvasBlob = (canvas) => new Promise((resolve, reject) =>
  canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('PNG encoding failed'))), 'image/png'));

/** A file name part: lower case, letters, digits and dashes only. */
const slug = (s) => String(s).toLowerCase().replace(/\.[a-z0-9]+$/, '').replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '').slice(0, 40) || 'image';

/**
 * @param {object} [deps]
 * @param {object} [deps.sharedStage] the shared stage settings (method, LEVELS, bake), read at each call
 * @param {() => {color: string, bg: string}} [deps.duotone] RED3O's COLOR and BG colour now
 * @param {(image: any, about: object) => void} [deps.setSharedImage] hands the loaded image to RED3O's TARGET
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
  const setSharedImage = deps.setSharedImage || (() => {});
  const duotone = deps.duotone || (() => ({ color: STAGE_DEFAULTS.color, bg: STAGE_DEFAULTS.bg }));
  const copy = deps.copy || copyText;
  const saver = deps.saver || createFileSaver();

  const zone = $('vazazDrop');
  const fileInput = $('vazazFile');
  const ditherCanvas = $('ditherCanvas');
  const asciiOut = $('asciiOut');
  const hexCanvas = $('hexCanvas');
  const channel = createChannel({ startWorker: deps.startWorker || startWorker });

  let view = 'dither';
  let image = null; // { serial, name, width, height, sourceWidth, sourceHeight, bitmap }
  let serial = 0;
  let loadSerial = 0;
  /** The newest load while it runs: what EXTRACT pressed meanwhile waits for. */
  let loadInFlight = null;
  // Pictures loaded so far: what the diagnostics call an image's serial. (The jobs' serials
  // also count loads that failed, so that no two loads ever share one.)
  let loaded = 0;
  // The picture ASCII shows: the loaded image's serial, or a newer one whose reduced copy is in
  // before its full decode (ASCII can show it that much sooner); null before any.
  let asciiFor = null;
  let ditherResult = null; // { serial, grid: {width, height, data}, block }
  let asciiResult = null; // { serial, text, cols, rows, colours, ramp }
  let palette = [];
  let captured = [];
  let sample = null; // { r, g, b, hex }
  const pending = { dither: null, ascii: null, extract: null };
  // The jobs that have answered: an export saves at once only from an answer already in.
  const answered = new WeakSet();
  const watched = (job) => { const mark = () => answered.add(job); job.then(mark, mark); return job; };

  // ---- readouts -----------------------------------------------------------------------------
  function lampOnly(prefix, lamp) {
    const l = $(`${prefix}Lamp`);
    l.classList.toggle('busy', lamp === 'busy');
    l.classList.toggle('ok', lamp === 'ok');
  }
  function readout(prefix, text, lamp = '') {
    const t = $(`${prefix}Readout`);
    if (t.textContent !== text) t.textContent = text;
    lampOnly(prefix, lamp);
  }
  let ditherSlow = 0;
  let ditherRequests = 0;

  // ---- tool switch --------------------------------------------------------------------------
  function setView(next) {
    if (!VIEWS.includes(next)) throw new RangeError(`VAZAZ: no view ${JSON.stringify(next)}`);
    view = next;
    pageEl.querySelectorAll('.subtab').forEach((t) => t.classList.toggle('active', t.dataset.view === next));
    pageEl.querySelectorAll('.vz-options > .box').forEach((b) => b.classList.toggle('viewdim', b.dataset.view !== next));
    pageEl.querySelectorAll('.vz-readout, .vz-export').forEach((el) => el.classList.toggle('hidden', el.dataset.view !== next));
    pageEl.querySelectorAll('.vz-display').forEach((el) => el.classList.toggle('hidden', !(image || (el === asciiOut && asciiFor !== null)) || el.dataset.view !== next));
  }
  pageEl.querySelectorAll('.subtab').forEach((t) => t.addEventListener('click', () => setView(t.dataset.view)));

  // ---- slider readouts ----------------------------------------------------------------------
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

  // ---- DITHER -------------------------------------------------------------------------------
  function ditherSettings() {
    const { color, bg } = duotone();
    return {
      pixelate: $('dPixelate').checked,
      block: Number($('dBlock').value),
      bright: Number($('dBright').value),
      contrast: Number($('dContrast').value),
      stage: { ...sharedStage, palette: $('dPalette').value, color, bg },
    };
  }

  function recomputeDither() {
    if (!image) return Promise.resolve(null);
    const forSerial = image.serial;
    const opts = ditherSettings();
    const started = performance.now();
    // While a slider is dragged each result comes in a moment later: the lamp says it is busy,
    // and the text only changes for a job slow enough to notice (a text change lays out again).
    const mine = ++ditherRequests;
    const latest = () => mine === ditherRequests;
    lampOnly('d', 'busy');
    clearTimeout(ditherSlow);
    ditherSlow = setTimeout(() => readout('d', 'DITHERING…', 'busy'), SLOW_JOB_MS);
    const job = channel.request('dither', { opts }).then((reply) => {
      if (reply.superseded) return null;
      if (latest()) clearTimeout(ditherSlow);
      if (reply.serial !== forSerial || !image || image.serial !== forSerial) return null;
      if (reply.error) { readout('d', `ERROR: ${reply.error.toUpperCase()}`); return null; }
      const grid = { width: reply.width, height: reply.height, data: new Uint8ClampedArray(reply.buffer) };
      ditherResult = { serial: forSerial, grid, block: reply.block, opts };
      if (ditherCanvas.width !== grid.width || ditherCanvas.height !== grid.height) {
        ditherCanvas.width = grid.width;
        ditherCanvas.height = grid.height;
      }
      ditherCanvas.getContext('2d').putImageData(new ImageData(grid.data, grid.width, grid.height), 0, 0);
      // Blocks are shown with hard edges; a full-size result is scaled down smoothly.
      ditherCanvas.classList.toggle('blocky', reply.block > 1);
      const s = opts.stage;
      const ms = Math.round(performance.now() - started);
      readout('d', `${image.width}×${image.height} · ${s.dither.toUpperCase()} · ${s.palette.toUpperCase()} ${s.levels}L${reply.block > 1 ? ` · BLOCK ${reply.block}` : ''} · ${ms} MS`, latest() ? 'ok' : 'busy');
      return ditherResult;
    });
    pending.dither = watched(job);
    return job;
  }
  for (const id of ['dPixelate', 'dBlock', 'dBright', 'dContrast', 'dPalette']) {
    $(id).addEventListener('input', recomputeDither);
    $(id).addEventListener('change', recomputeDither);
  }

  /**
   * Saves what `make()` draws for the export button `button` of view `prefix`. The file is made
   * and its save started inside the press when the job it shows has answered; a press while
   * the job still runs waits for it, and where saving needs the press (the desktop host) asks
   * for another one.
   */
  async function exportFile(prefix, job, button, make) {
    if (!image) return null;
    if (job && !answered.has(job)) {
      await job;
      if (saver.needsGesture) {
        if (make.ready()) readout(prefix, `READY — PRESS ${button} AGAIN TO SAVE`, 'ok');
        return null;
      }
    }
    const file = make();
    if (!file) return null;
    const saving = saver.save(file.blob, file.name);
    readout(prefix, savingText(file.name), 'busy');
    const outcome = await saving;
    readout(prefix, savedText(outcome), outcome.saved ? 'ok' : '');
    return { ...file, ...outcome };
  }
  const failed = (prefix) => (e) => readout(prefix, `ERROR: ${String(e && e.message ? e.message : e).toUpperCase()}`);

  /** The DITHER result as a PNG at the working size, or null when there is none for this image. */
  function ditherPng() {
    const r = ditherResult;
    if (!image || !r || r.serial !== image.serial) return null;
    const full = r.block > 1 ? expandBlocks(r.grid, r.block, image.width, image.height) : r.grid;
    const canvas = document.createElement('canvas');
    canvas.width = full.width;
    canvas.height = full.height;
    canvas.getContext('2d').putImageData(new ImageData(full.data, full.width, full.height), 0, 0);
    const s = r.opts.stage;
    const name = `${slug(image.name)}-${s.dither}-${s.palette}${s.levels}${r.block > 1 ? `-block${r.block}` : ''}-${full.width}x${full.height}.png`;
    return { name, width: full.width, height: full.height, blob: canvasPngNow(canvas) };
  }
  ditherPng.ready = () => Boolean(image && ditherResult && ditherResult.serial === image.serial);
  const exportDither = () => exportFile('d', pending.dither, '↓ EXPORT PNG', ditherPng);
  $('dExportBtn').addEventListener('click', () => { exportDither().catch(failed('d')); });

  // ---- ASCII --------------------------------------------------------------------------------
  function showCustomRow() {
    $('rowCustomRamp').classList.toggle('hidden', $('aRamp').value !== 'custom');
  }
  $('aRamp').addEventListener('change', showCustomRow);

  /** The ASCII job's settings as the controls stand. */
  function asciiSettings() {
    const rampName = $('aRamp').value;
    const ramp = rampChars(rampName, $('aCustomRamp').value);
    return { rampName, fallback: rampName === 'custom' && !Array.from($('aCustomRamp').value).some((c) => c >= ' '),
      opts: { cols: Number($('aCols').value), ramp, invert: $('aInvert').checked, cellAspect: CELL_ASPECT } };
  }

  /** Shows an ASCII job's answer for picture `forSerial`, made with `settings`. */
  function showAscii(reply, forSerial, { rampName, fallback, opts }) {
    if (reply.error) { readout('a', `ERROR: ${reply.error.toUpperCase()}`); return null; }
    asciiResult = { serial: forSerial, text: reply.text, cols: reply.cols, rows: reply.rows, colours: new Uint8ClampedArray(reply.colours), rampName, ramp: opts.ramp, reduced: reply.reduced };
    asciiOut.textContent = reply.text;
    applyColourMode();
    readout('a', `${reply.cols}×${reply.rows} · ${rampName.toUpperCase()}${fallback ? ' (EMPTY — DEFAULT " .:oO#@")' : ''} · ${(reply.cols * reply.rows).toLocaleString('en-US')} CHARS`, 'ok');
    return asciiResult;
  }

  function recomputeAscii() {
    if (asciiFor === null) return Promise.resolve(null);
    const forSerial = asciiFor;
    const settings = asciiSettings();
    readout('a', 'CONVERTING…', 'busy');
    const job = channel.request('ascii', { opts: settings.opts, serial: forSerial }).then((reply) => {
      if (reply.superseded || reply.serial !== forSerial || asciiFor !== forSerial) return null;
      return showAscii(reply, forSerial, settings);
    });
    pending.ascii = watched(job);
    return job;
  }
  for (const id of ['aCols', 'aRamp', 'aCustomRamp', 'aInvert']) {
    $(id).addEventListener('input', recomputeAscii);
    $(id).addEventListener('change', recomputeAscii);
  }

  let colourUrl = null;
  async function applyColourMode() {
    const source = $('aColorMode').value === 'source' && asciiResult;
    if (!source) {
      asciiOut.classList.remove('src-colours');
      asciiOut.style.backgroundImage = '';
      return;
    }
    const r = asciiResult;
    const c = document.createElement('canvas');
    c.width = r.cols;
    c.height = r.rows;
    c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(r.colours), r.cols, r.rows), 0, 0);
    const blob = await canvasBlob(c);
    emptyCanvas(c);
    if (asciiResult !== r) return;
    if (colourUrl) URL.revokeObjectURL(colourUrl);
    colourUrl = URL.createObjectURL(blob);
    asciiOut.style.backgroundImage = `url("${colourUrl}")`;
    // One image pixel per character cell: a cell is 1ch wide and one line high.
    asciiOut.style.backgroundSize = `${r.cols}ch ${r.rows * 4.4}px`;
    asciiOut.classList.add('src-colours');
  }
  $('aColorMode').addEventListener('change', applyColourMode);

  async function copyAscii() {
    const text = asciiOut.textContent;
    const ok = await copy(text);
    flash($('aCopyBtn'), ok ? '⧉ COPIED' : '✕ FAILED');
    readout('a', ok ? `COPIED ${text.length.toLocaleString('en-US')} CHARACTERS` : 'COPY FAILED — CLIPBOARD REFUSED', ok ? 'ok' : '');
    return ok;
  }
  $('aCopyBtn').addEventListener('click', copyAscii);

  /** The ASCII art drawn as a PNG, or null when there is none for this image. */
  function asciiPng() {
    const r = asciiResult;
    if (!image || !r || r.serial !== image.serial) return null;
    const source = $('aColorMode').value === 'source';
    const cellH = 10;
    const cellW = cellH * CELL_ASPECT;
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(r.cols * cellW) + 16;
    canvas.height = r.rows * cellH + 16;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const mono = getComputedStyle(asciiOut).fontFamily || 'monospace';
    ctx.font = `${cellH}px ${mono}`;
    ctx.textBaseline = 'top';
    const phos = getComputedStyle(asciiOut).color || '#eef1ff';
    const lines = r.text.split('\n');
    for (let y = 0; y < lines.length; y++) {
      // One cell a grapheme, as the ramp's characters are.
      const chars = graphemes(lines[y]);
      if (!source) {
        ctx.fillStyle = phos;
        for (let x = 0; x < chars.length; x++) if (chars[x] !== ' ') ctx.fillText(chars[x], 8 + x * cellW, 8 + y * cellH);
        continue;
      }
      for (let x = 0; x < chars.length; x++) {
        if (chars[x] === ' ') continue;
        const p = (y * r.cols + x) * 4;
        ctx.fillStyle = `rgb(${r.colours[p]},${r.colours[p + 1]},${r.colours[p + 2]})`;
        ctx.fillText(chars[x], 8 + x * cellW, 8 + y * cellH);
      }
    }
    const name = `${slug(image.name)}-ascii-${r.rampName}-${source ? 'colour' : 'mono'}-${r.cols}x${r.rows}.png`;
    return { name, width: canvas.width, height: canvas.height, blob: canvasPngNow(canvas) };
  }
  asciiPng.ready = () => Boolean(image && asciiResult && asciiResult.serial === image.serial);
  const exportAscii = () => exportFile('a', pending.ascii, '↓ PNG', asciiPng);
  $('aExportBtn').addEventListener('click', () => { exportAscii().catch(failed('a')); });

  // ---- HEX ----------------------------------------------------------------------------------
  function drawHexCanvas() {
    hexCanvas.width = image.width;
    hexCanvas.height = image.height;
    hexCanvas.getContext('2d', { willReadFrequently: true }).drawImage(image.bitmap, 0, 0);
  }

  function swatch(hex, { onClick }) {
    const el = document.createElement('div');
    el.className = 'swatch';
    el.dataset.hex = hex;
    const chip = document.createElement('div');
    chip.className = 'chip';
    chip.style.background = hex;
    const lbl = document.createElement('div');
    lbl.className = 'lbl';
    lbl.textContent = hex;
    el.append(chip, lbl);
    el.addEventListener('click', () => onClick(el, hex));
    return el;
  }

  async function copySwatch(el, hex) {
    const ok = await copy(hex);
    const lbl = el.querySelector('.lbl');
    lbl.textContent = ok ? 'COPIED' : 'FAILED';
    el.classList.toggle('copied', ok);
    readout('h', ok ? `COPIED ${hex}` : 'COPY FAILED — CLIPBOARD REFUSED', ok ? 'ok' : '');
    setTimeout(() => { lbl.textContent = hex; el.classList.remove('copied'); }, COPY_FEEDBACK_MS);
  }

  function renderCaptured() {
    $('hexCaptured').replaceChildren(...captured.map((hex) => swatch(hex, { onClick: copySwatch })));
  }

  function renderPalette() {
    $('hexPalette').replaceChildren(...palette.map((c) => swatch(c.hex, { onClick: copySwatch })));
  }

  function setSample(r, g, b) {
    const hex = hexText(r, g, b);
    sample = { r, g, b, hex };
    $('hexSampleChip').style.background = hex;
    $('hexSampleHex').textContent = hex;
    $('hexSampleRgb').textContent = rgbText(r, g, b);
    $('hexCopyBtn').disabled = false;
    captured = captureColour(captured, hex);
    renderCaptured();
    return hex;
  }

  /** Samples the image under a viewport point (a pointer event's), or null on the bars. */
  function sampleAtClient(clientX, clientY) {
    if (!image) return null;
    const box = pointerInElement(hexCanvas, { clientX, clientY });
    const at = pixelAt(box.width, box.height, image.width, image.height, box.x, box.y);
    if (!at) return null;
    // The HEX canvas holds the flattened working image pixel for pixel.
    const d = hexCanvas.getContext('2d', { willReadFrequently: true }).getImageData(at.x, at.y, 1, 1).data;
    const hex = setSample(d[0], d[1], d[2]);
    readout('h', `SAMPLED ${hex} AT ${at.x},${at.y}`, 'ok');
    return { ...at, hex };
  }
  hexCanvas.addEventListener('click', (e) => {
    e.stopPropagation();
    sampleAtClient(e.clientX, e.clientY);
  });

  $('hexCopyBtn').addEventListener('click', async () => {
    if (!sample) return;
    const ok = await copy(sample.hex);
    flash($('hexCopyBtn'), ok ? '⧉ COPIED' : '✕ FAILED');
    readout('h', ok ? `COPIED ${sample.hex}` : 'COPY FAILED — CLIPBOARD REFUSED', ok ? 'ok' : '');
  });
  $('hexClearBtn').addEventListener('click', () => {
    captured = [];
    renderCaptured();
  });

  /**
   * Extracts the palette of the image on show; pressed during a load, of the image that load
   * brings, once it is in (or says that it did not run, when the load fails).
   */
  async function extract() {
    if (loadInFlight) {
      readout('h', 'EXTRACTING… (WAITING FOR THE IMAGE)', 'busy');
      let outcome;
      // The newest load decides: one superseded meanwhile hands over to the next.
      while (loadInFlight) outcome = await loadInFlight;
      if (!outcome.ok && outcome.error !== 'SUPERSEDED') {
        readout('h', `${$('hReadout').textContent} — EXTRACT NOT RUN`);
        return null;
      }
    }
    if (!image) return null;
    const forSerial = image.serial;
    const count = Number($('hexCount').value);
    readout('h', 'EXTRACTING…', 'busy');
    const job = channel.request('extract', { count }).then((reply) => {
      if (reply.superseded) return null;
      // The jobs answered for another image than the one on show: a load came in between.
      if (reply.serial !== forSerial || !image || image.serial !== forSerial) return extract();
      if (reply.error) { readout('h', `ERROR: ${reply.error.toUpperCase()}`); return null; }
      palette = reply.palette;
      renderPalette();
      readout('h', `PALETTE: ${palette.length} COLOUR${palette.length === 1 ? '' : 'S'}${palette.length < count ? ` (THE IMAGE HAS ONLY ${palette.length})` : ''} — CLICK TO SAMPLE`, 'ok');
      return palette;
    });
    pending.extract = job;
    return job;
  }
  $('hexGenBtn').addEventListener('click', extract);

  function flash(button, text) {
    const original = button.dataset.label || button.textContent;
    button.dataset.label = original;
    button.textContent = text;
    clearTimeout(button._flash);
    button._flash = setTimeout(() => { button.textContent = original; delete button.dataset.label; }, COPY_FEEDBACK_MS);
  }

  // ---- loading ------------------------------------------------------------------------------
  function loadFailed(name, err) {
    const reason = err instanceof LoadError ? err.message : 'CANNOT DECODE';
    const what = image ? ' — KEPT THE CURRENT IMAGE' : '';
    const text = `ERROR: ${reason}: ${name || 'UNNAMED FILE'}${what}`;
    for (const p of ['d', 'a', 'h']) readout(p, text);
    if (!(err instanceof LoadError)) console.error('VAZAZ: load failed:', err);
  }

  /**
   * Loads a file as the shared image. A newer load started meanwhile wins; a failed one keeps
   * the current image.
   * @returns {Promise<{ok: true, width: number, height: number} | {ok: false, error: string}>}
   */
  function loadFile(file) {
    const run = loadOne(file);
    loadInFlight = run;
    const over = () => { if (loadInFlight === run) loadInFlight = null; };
    run.then(over, over);
    return run;
  }

  async function loadOne(given) {
    const mine = ++loadSerial;
    const name = (given && given.name) || 'pasted image';
    const next = { serial: ++serial, name };
    // Judged before any of it is read into memory or drawn: what it would cost may be refused.
    let file;
    try {
      file = await admitFile(given);
    } catch (err) {
      if (mine === loadSerial) loadFailed(name, err);
      return { ok: false, error: err instanceof LoadError ? err.message : 'CANNOT DECODE' };
    }
    if (mine !== loadSerial) return { ok: false, error: 'SUPERSEDED' };
    const loading = () => {
      if (mine === loadSerial) for (const p of ['d', 'a', 'h']) readout(p, `LOADING ${name.toUpperCase()}…`, 'busy');
    };
    // While the full picture decodes, a reduced decode (JPEG only) may bring ASCII its copy first.
    let bytesSent = null;
    let analysed = null;
    if (mayBeJpeg(file)) {
      const settings = asciiSettings();
      // Read here, not on the worker: WebKit serves a worker's file reads through the page
      // thread, where they wait for whatever the page is busy with (30–100 ms against 5 when
      // read here, measured in the host's engine). The readouts change once the bytes are on
      // their way: in WebKit drawing in software, the frame that shows them held the read back
      // (7 → 22 ms).
      bytesSent = file.arrayBuffer().then(
        // Our decoder's verdict on the headers first: the bytes go to the worker.
        (bytes) => ({ refusal: jpegRefusal(new Uint8Array(bytes)), answer: channel.analyse(bytes, next.serial, settings.opts) }),
        () => ({ answer: Promise.resolve({ error: 'unreadable' }) }),
      ).then((sent) => { loading(); return sent; });
      analysed = bytesSent.then(({ answer }) => answer).then((r) => {
        // A refused file's copy, come in after the refusal, is shown nowhere.
        if (!r.ok || mine !== loadSerial || refused || (image && image.serial === next.serial)) return;
        asciiFor = next.serial;
        setView(view);
        // The art came with the answer; settings changed meanwhile ask for it again.
        if (r.ascii && JSON.stringify(asciiSettings()) === JSON.stringify(settings)) pending.ascii = watched(Promise.resolve(showAscii(r.ascii, next.serial, settings)));
        else recomputeAscii();
      });
    } else {
      loading();
    }
    let refused = false;
    const restoreAscii = () => {
      if (asciiFor !== next.serial) return;
      asciiFor = image ? image.serial : null;
      if (image) recomputeAscii();
      else { asciiOut.textContent = '// AWAITING IMAGE //'; setView(view); }
    };
    // The full decode starts once the bytes are on their way, and with ASCII on show once its
    // art is (or after ASCII_FIRST_MS at the most): in WebKit the decode holds the page thread
    // for tens of milliseconds, which the read, the handing over and the art would wait for.
    if (analysed && view === 'ascii') await Promise.race([analysed, new Promise((resolve) => setTimeout(resolve, ASCII_FIRST_MS))]);
    else if (bytesSent) await bytesSent;
    const failed = (err) => {
      refused = true;
      if (mine === loadSerial) { loadFailed(name, err); restoreAscii(); }
      return { ok: false, error: err instanceof LoadError ? err.message : 'CANNOT DECODE' };
    };
    // A JPEG in which our decoder finds no picture, and of which the platform draws nothing
    // either, is no picture at all: accepted, it would show as black in every view.
    const { refusal = null } = bytesSent ? await bytesSent : {};
    if (refusal && (await drawsNothing(file))) return failed(new LoadError('CANNOT DECODE'));
    // A picture decoded on the page, flattened and read back where the jobs run (on the page
    // only where they cannot draw). {handed: null, bitmap: the error} when that failed.
    const handOver = async (source, size) => {
      try {
        const held = source instanceof HTMLCanvasElement ? { error: 'a canvas stays on the page' } : await channel.setImageBitmap(source, size.width, size.height, next.serial);
        if (!held.error) return { bitmap: held.bitmap, shared: held.shared, handed: true };
        const flat = await flattenOnPage(source, size.width, size.height);
        // A newer load may have handed over its image meanwhile: never send an older one after it.
        if (mine !== loadSerial) return { bitmap: flat.bitmap, handed: false };
        await channel.setImage(flat.pixels, next.serial);
        return { bitmap: flat.bitmap, shared: flat.clear, handed: true };
      } catch (err) {
        return { bitmap: err, handed: null };
      } finally {
        release(source);
      }
    };
    // Decoded, flattened and read back on the worker where it can: WebKit's createImageBitmap
    // decodes on the thread that calls it (a 12,000 × 12,000 JPEG held the page for 3.7 s).
    // Once the jobs hold this image it is shown, even if a newer load has started meanwhile:
    // that one replaces it when it succeeds, and if it fails this is the image kept.
    let bitmap;
    // The picture with its transparency where it has any, for TARGET (see flattenKeepingClear).
    let shared = null;
    let handed = false;
    if (!isSvg(file)) {
      let size;
      try {
        size = await imageFileSize(file);
      } catch (err) {
        return failed(err);
      }
      const held = await channel.decodeImage(file, size.width, size.height, next.serial);
      if (held.superseded) { restoreAscii(); return { ok: false, error: 'SUPERSEDED' }; }
      if (!held.error) {
        Object.assign(next, size, { decodedOn: 'worker' });
        bitmap = held.bitmap;
        shared = held.shared || null;
        handed = true;
      }
    }
    if (!handed) {
      let decoded;
      try {
        decoded = await decodeImageFile(file);
      } catch (err) {
        return failed(err);
      }
      if (mine !== loadSerial) { release(decoded.source); restoreAscii(); return { ok: false, error: 'SUPERSEDED' }; }
      const { source, ...size } = decoded;
      Object.assign(next, size, { decodedOn: 'page' });
      ({ bitmap, shared = null, handed } = await handOver(source, size));
      if (handed === null) return failed(bitmap);
    }
    if (!handed) { release(bitmap); release(shared); restoreAscii(); return { ok: false, error: 'SUPERSEDED' }; }
    const replaced = image;
    image = { ...next, bitmap, shared, number: ++loaded };
    if (asciiFor !== image.serial) asciiResult = null;
    asciiFor = image.serial;
    ditherResult = null;
    palette = [];
    renderPalette();
    zone.classList.add('has-image');
    for (const id of ['dExportBtn', 'aCopyBtn', 'aExportBtn', 'hexGenBtn']) $(id).disabled = false;
    drawHexCanvas();
    setView(view);
    setSharedImage(image.shared || image.bitmap, { name, width: image.width, height: image.height });
    // Every view and the shared image have moved on: nothing draws the picture replaced again.
    if (replaced && replaced.bitmap !== image.bitmap) release(replaced.bitmap);
    if (replaced) release(replaced.shared);
    const scaled = image.sourceWidth !== image.width ? ` (FROM ${image.sourceWidth}×${image.sourceHeight})` : '';
    readout('h', `${name.toUpperCase()} ${image.width}×${image.height}${scaled} — CLICK TO SAMPLE`, 'ok');
    await Promise.all([recomputeDither(), recomputeAscii()]);
    return { ok: true, width: image.width, height: image.height };
  }

  function release(source) {
    if (source && typeof source.close === 'function') source.close();
    else if (source instanceof HTMLCanvasElement) emptyCanvas(source);
  }

  fileInput.addEventListener('change', () => {
    const file = fileInput.files && fileInput.files[0];
    // Cleared so that choosing the same file again loads it again.
    if (file) loadFile(file).finally(() => { fileInput.value = ''; });
  });

  zone.addEventListener('click', (e) => {
    // With an image loaded, a click in HEX samples and in ASCII leaves the text to be selected.
    if (image && view !== 'dither') return;
    if (e.target === asciiOut) return;
    fileInput.click();
  });

  // Drag and drop. dragenter/dragleave also fire for the zone's children, so count them.
  let dragDepth = 0;
  const carriesFiles = (e) => !e.dataTransfer || !e.dataTransfer.types || [...e.dataTransfer.types].includes('Files') || e.dataTransfer.types.length === 0;
  zone.addEventListener('dragenter', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    dragDepth++;
    zone.classList.add('dragover');
  });
  zone.addEventListener('dragover', (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    if (e.dataTransfer) e.dataTransfer.dropEffect = 'copy';
    zone.classList.add('dragover');
  });
  zone.addEventListener('dragleave', () => {
    dragDepth = Math.max(0, dragDepth - 1);
    if (!dragDepth) zone.classList.remove('dragover');
  });
  zone.addEventListener('drop', (e) => {
    e.preventDefault();
    dragDepth = 0;
    zone.classList.remove('dragover');
    const files = e.dataTransfer ? [...e.dataTransfer.files] : [];
    // Several files: the first image among them (or the first file, to report why it fails).
    const file = files.find((f) => f.type.startsWith('image/')) || files[0];
    if (file) { loadFile(file); return; }
    // Nothing the host could hand over (a folder, a device): say so rather than nothing.
    const left = leftOutOfDrop(e.dataTransfer);
    if (left) loadFailed(left.name, left.error);
  });

  // Paste an image while VAZAZ is the page on show.
  const shown = () => pageEl.style.display !== 'none' && pageEl.isConnected;
  document.addEventListener('paste', (e) => {
    if (!shown() || !e.clipboardData) return;
    const file = [...e.clipboardData.files].find((f) => f.type.startsWith('image/'))
      || [...e.clipboardData.items].filter((i) => i.kind === 'file' && i.type.startsWith('image/')).map((i) => i.getAsFile()).find(Boolean);
    if (!file) return;
    e.preventDefault();
    loadFile(file);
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
    if (image) recomputeDither();
  }).observe(pageEl, { attributes: true, attributeFilter: ['style'] });

  setView('dither');
  showCustomRow();

  return {
    loadFile,
    setView,
    recomputeDither,
    recomputeAscii,
    extract,
    exportDither,
    exportAscii,
    copyAscii,
    sampleAtClient,
    get view() { return view; },
    get onWorker() { return channel.onWorker; },
    /** Decodes the worker's warm-up ran (null until it is done). */
    get warmRounds() { return channel.warmRounds; },
    /** Whether the worker decodes JPEGs with its WebAssembly loops (null until the warm-up is done). */
    get wasmKernel() { return channel.wasmKernel; },
    /** The newest DITHER job: its pixels are on the canvas once it settles. */
    ditherJob: () => pending.dither,
    /** What the views currently hold, for diagnostics. */
    state: () => ({
      view,
      // `decodedOn`: where the picture was decoded, 'worker' or 'page'.
      image: image && { name: image.name, width: image.width, height: image.height, sourceWidth: image.sourceWidth, sourceHeight: image.sourceHeight, serial: image.number, decodedOn: image.decodedOn },
      dither: ditherResult && { width: ditherResult.grid.width, height: ditherResult.grid.height, block: ditherResult.block },
      // `reduced`: read from a reduced-scale decode of the file rather than the working image.
      ascii: asciiResult && { cols: asciiResult.cols, rows: asciiResult.rows, reduced: asciiResult.reduced },
      palette: palette.map((c) => c.hex),
      captured: [...captured],
      sample: sample && sample.hex,
      capturedCap: CAPTURED_CAP,
    }),
  };
}
