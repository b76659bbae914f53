// VAZAZ's ASCII view: the art of the picture on show (or of a newer one whose reduced copy came
// in before its full decode), in mono or in the picture's colours, copied as text or saved as a
// PNG.
import { graphemes, rampChars, CELL_ASPECT } from './ascii-art.js';
import { emptyCanvas } from './loader.js';
import { canvasBlob, flash, slug } from './panel.js';
import { canvasPngNow } from '../kit/save-file.js';

/**
 * @param {object} o
 * @param {(id: string) => HTMLElement} o.$
 * @param {ReturnType<import('./channel.js').createChannel>} o.channel
 * @param {ReturnType<import('./panel.js').createPanel>} o.panel
 * @param {() => object|null} o.image the picture loaded
 * @param {(text: string) => Promise<boolean>} o.copy
 * @param {() => void} o.onShown called when the view gains or loses its picture
 */
export function createAsciiView({ $, channel, panel, image, copy, onShown }) {
  const out = $('asciiOut');
  const { readout } = panel;
  // The serial of the picture the art is of, null before any.
  let showing = null;
  let result = null; // { serial, text, cols, rows, colours, rampName, ramp, reduced }
  let job = null;
  let colourUrl = null;

  function showCustomRow() {
    $('rowCustomRamp').classList.toggle('hidden', $('aRamp').value !== 'custom');
  }
  $('aRamp').addEventListener('change', showCustomRow);

  /** The ASCII job's settings as the controls stand. */
  function settings() {
    const rampName = $('aRamp').value;
    const ramp = rampChars(rampName, $('aCustomRamp').value);
    return { rampName, fallback: rampName === 'custom' && !Array.from($('aCustomRamp').value).some((c) => c >= ' '),
      opts: { cols: Number($('aCols').value), ramp, invert: $('aInvert').checked, cellAspect: CELL_ASPECT } };
  }

  /** Shows an ASCII job's answer for picture `forSerial`, made with `made` (settings()). */
  function show(reply, forSerial, { rampName, fallback, opts }) {
    if (reply.error) { readout('a', `ERROR: ${reply.error.toUpperCase()}`); return null; }
    result = { serial: forSerial, text: reply.text, cols: reply.cols, rows: reply.rows, colours: new Uint8ClampedArray(reply.colours), rampName, ramp: opts.ramp, reduced: reply.reduced };
    out.textContent = reply.text;
    applyColourMode();
    readout('a', `${reply.cols}×${reply.rows} · ${rampName.toUpperCase()}${fallback ? ' (EMPTY — DEFAULT " .:oO#@")' : ''} · ${(reply.cols * reply.rows).toLocaleString('en-US')} CHARS`, 'ok');
    return result;
  }

  function recompute() {
    if (showing === null) return Promise.resolve(null);
    const forSerial = showing;
    const made = settings();
    readout('a', 'CONVERTING…', 'busy');
    const run = channel.request('ascii', { opts: made.opts, serial: forSerial }).then((reply) => {
      if (reply.superseded || reply.serial !== forSerial || showing !== forSerial) return null;
      return show(reply, forSerial, made);
    });
    job = panel.watched(run);
    return run;
  }
  for (const id of ['aCols', 'aRamp', 'aCustomRamp', 'aInvert']) {
    $(id).addEventListener('input', recompute);
    $(id).addEventListener('change', recompute);
  }

  async function applyColourMode() {
    const source = $('aColorMode').value === 'source' && result;
    if (!source) {
      out.classList.remove('src-colours');
      out.style.backgroundImage = '';
      return;
    }
    const r = result;
    const c = document.createElement('canvas');
    c.width = r.cols;
    c.height = r.rows;
    c.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(r.colours), r.cols, r.rows), 0, 0);
    const blob = await canvasBlob(c);
    emptyCanvas(c);
    if (result !== r) return;
    if (colourUrl) URL.revokeObjectURL(colourUrl);
    colourUrl = URL.createObjectURL(blob);
    out.style.backgroundImage = `url("${colourUrl}")`;
    // One image pixel per character cell: a cell is 1ch wide and one line high.
    out.style.backgroundSize = `${r.cols}ch ${r.rows * 4.4}px`;
    out.classList.add('src-colours');
  }
  $('aColorMode').addEventListener('change', applyColourMode);

  async function copyArt() {
    const text = out.textContent;
    const ok = await copy(text);
    flash($('aCopyBtn'), ok ? '⧉ COPIED' : '✕ FAILED');
    readout('a', ok ? `COPIED ${text.length.toLocaleString('en-US')} CHARACTERS` : 'COPY FAILED — CLIPBOARD REFUSED', ok ? 'ok' : '');
    return ok;
  }
  $('aCopyBtn').addEventListener('click', copyArt);

  const current = () => {
    const img = image();
    return img && result && result.serial === img.serial ? result : null;
  };

  /** The ASCII art drawn as a PNG, or null when there is none for this image. */
  function png() {
    const r = current();
    if (!r) return null;
    const source = $('aColorMode').value === 'source';
    const cellH = 10;
    const cellW = cellH * CELL_ASPECT;
    const canvas = document.createElement('canvas');
    canvas.width = Math.ceil(r.cols * cellW) + 16;
    canvas.height = r.rows * cellH + 16;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    const mono = getComputedStyle(out).fontFamily || 'monospace';
    ctx.font = `${cellH}px ${mono}`;
    ctx.textBaseline = 'top';
    const phos = getComputedStyle(out).color || '#eef1ff';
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
    const name = `${slug(image().name)}-ascii-${r.rampName}-${source ? 'colour' : 'mono'}-${r.cols}x${r.rows}.png`;
    return { name, width: canvas.width, height: canvas.height, blob: canvasPngNow(canvas) };
  }
  png.ready = () => Boolean(current());
  const exportPng = () => panel.exportFile('a', job, '↓ PNG', png);
  $('aExportBtn').addEventListener('click', () => { exportPng().catch(panel.failed('a')); });

  showCustomRow();

  return {
    settings,
    recompute,
    copy: copyArt,
    exportPng,
    /** Whether there is a picture to show art of. */
    get hasPicture() { return showing !== null; },

    /**
     * A newer picture's reduced copy is in (an analyse answer, made with `made`): the art is of
     * it from now on, ahead of its full decode.
     */
    preview(serial, answer, made) {
      showing = serial;
      onShown();
      // The art came with the answer; settings changed meanwhile ask for it again.
      if (answer.ascii && JSON.stringify(settings()) === JSON.stringify(made)) job = panel.watched(Promise.resolve(show(answer.ascii, serial, made)));
      else recompute();
    },

    /** Picture `serial` will not be shown after all: back to the picture on show, if any. */
    dropPreview(serial) {
      if (showing !== serial) return;
      const img = image();
      showing = img ? img.serial : null;
      if (img) recompute();
      else { out.textContent = '// AWAITING IMAGE //'; onShown(); }
    },

    /** The picture loaded is on show now. */
    follow(img) {
      if (showing !== img.serial) result = null;
      showing = img.serial;
    },

    state: () => result && { cols: result.cols, rows: result.rows, reduced: result.reduced },
  };
}
