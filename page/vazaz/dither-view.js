// VAZAZ's DITHER view: the loaded picture through the shared stage (method, LEVELS, palette,
// RED3O's colour pair for Duotone), worked on the worker, and its export as a PNG.
import { expandBlocks } from './preprocess.js';
import { slug } from './panel.js';
import { canvasPngNow } from '../kit/save-file.js';

/** A DITHER job still running after this long says so in the readout. */
const SLOW_JOB_MS = 250;

/**
 * @param {object} o
 * @param {(id: string) => HTMLElement} o.$
 * @param {ReturnType<import('./channel.js').createChannel>} o.channel
 * @param {ReturnType<import('./panel.js').createPanel>} o.panel
 * @param {() => object|null} o.image the picture on show
 * @param {object} o.sharedStage the shared stage settings, read at each job
 * @param {() => {color: string, bg: string}} o.duotone
 */
export function createDitherView({ $, channel, panel, image, sharedStage, duotone }) {
  const canvas = $('ditherCanvas');
  const { readout, lampOnly } = panel;
  let result = null; // { serial, grid: {width, height, data}, block, opts }
  let job = null;
  let slow = 0;
  let requests = 0;

  function settings() {
    const { color, bg } = duotone();
    return {
      pixelate: $('dPixelate').checked,
      block: Number($('dBlock').value),
      bright: Number($('dBright').value),
      contrast: Number($('dContrast').value),
      stage: { ...sharedStage, palette: $('dPalette').value, color, bg },
    };
  }

  function recompute() {
    const img = image();
    if (!img) return Promise.resolve(null);
    const forSerial = img.serial;
    const opts = settings();
    const started = performance.now();
    // While a slider is dragged each result comes in a moment later: the lamp says it is busy,
    // and the text only changes for a job slow enough to notice (a text change lays out again).
    const mine = ++requests;
    const latest = () => mine === requests;
    lampOnly('d', 'busy');
    clearTimeout(slow);
    slow = setTimeout(() => readout('d', 'DITHERING…', 'busy'), SLOW_JOB_MS);
    const run = channel.request('dither', { opts }).then((reply) => {
      if (reply.superseded) return null;
      if (latest()) clearTimeout(slow);
      const now = image();
      if (reply.serial !== forSerial || !now || now.serial !== forSerial) return null;
      if (reply.error) { readout('d', `ERROR: ${reply.error.toUpperCase()}`); return null; }
      const grid = { width: reply.width, height: reply.height, data: new Uint8ClampedArray(reply.buffer) };
      result = { serial: forSerial, grid, block: reply.block, opts };
      if (canvas.width !== grid.width || canvas.height !== grid.height) {
        canvas.width = grid.width;
        canvas.height = grid.height;
      }
      canvas.getContext('2d').putImageData(new ImageData(grid.data, grid.width, grid.height), 0, 0);
      // Blocks are shown with hard edges; a full-size result is scaled down smoothly.
      canvas.classList.toggle('blocky', reply.block > 1);
      const s = opts.stage;
      const ms = Math.round(performance.now() - started);
      readout('d', `${now.width}×${now.height} · ${s.dither.toUpperCase()} · ${s.palette.toUpperCase()} ${s.levels}L${reply.block > 1 ? ` · BLOCK ${reply.block}` : ''} · ${ms} MS`, latest() ? 'ok' : 'busy');
      return result;
    });
    job = panel.watched(run);
    return run;
  }
  for (const id of ['dPixelate', 'dBlock', 'dBright', 'dContrast', 'dPalette']) {
    $(id).addEventListener('input', recompute);
    $(id).addEventListener('change', recompute);
  }

  const current = () => {
    const img = image();
    return img && result && result.serial === img.serial ? result : null;
  };

  /** The DITHER result as a PNG at the working size, or null when there is none for this image. */
  function png() {
    const r = current();
    if (!r) return null;
    const img = image();
    const full = r.block > 1 ? expandBlocks(r.grid, r.block, img.width, img.height) : r.grid;
    const out = document.createElement('canvas');
    out.width = full.width;
    out.height = full.height;
    out.getContext('2d').putImageData(new ImageData(full.data, full.width, full.height), 0, 0);
    const s = r.opts.stage;
    const name = `${slug(img.name)}-${s.dither}-${s.palette}${s.levels}${r.block > 1 ? `-block${r.block}` : ''}-${full.width}x${full.height}.png`;
    return { name, width: full.width, height: full.height, blob: canvasPngNow(out) };
  }
  png.ready = () => Boolean(current());
  const exportPng = () => panel.exportFile('d', job, '↓ EXPORT PNG', png);
  $('dExportBtn').addEventListener('click', () => { exportPng().catch(panel.failed('d')); });

  return {
    recompute,
    exportPng,
    /** A new picture is on show: the last one's result is let go. */
    reset() { result = null; },
    /** The newest job: its pixels are on the canvas once it settles. */
    get job() { return job; },
    state: () => result && { width: result.grid.width, height: result.grid.height, block: result.block },
  };
}
