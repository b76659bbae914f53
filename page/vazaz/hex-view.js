// VAZAZ's HEX view: the picture on show to sample colours from, the colours captured so far, and
// the palette extracted from it; every swatch copies its colour.
import { pixelAt, hexText, rgbText, captureColour, CAPTURED_CAP } from './geometry.js';
import { COPY_FEEDBACK_MS, flash } from './panel.js';
import { pointerInElement } from '../kit/zoom-geometry.js';

/**
 * @param {object} o
 * @param {(id: string) => HTMLElement} o.$
 * @param {ReturnType<import('./channel.js').createChannel>} o.channel
 * @param {ReturnType<import('./panel.js').createPanel>} o.panel
 * @param {() => object|null} o.image the picture on show
 * @param {() => Promise<{ok: boolean, error?: string}>|null} o.loadInFlight the newest load while it runs
 * @param {(text: string) => Promise<boolean>} o.copy
 */
export function createHexView({ $, channel, panel, image, loadInFlight, copy }) {
  const canvas = $('hexCanvas');
  const { readout } = panel;
  let palette = [];
  let captured = [];
  let sample = null; // { r, g, b, hex }

  function swatch(hex) {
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
    el.addEventListener('click', () => copySwatch(el, hex));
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

  const renderCaptured = () => $('hexCaptured').replaceChildren(...captured.map(swatch));
  const renderPalette = () => $('hexPalette').replaceChildren(...palette.map((c) => swatch(c.hex)));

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
    const img = image();
    if (!img) return null;
    const box = pointerInElement(canvas, { clientX, clientY });
    const at = pixelAt(box.width, box.height, img.width, img.height, box.x, box.y);
    if (!at) return null;
    // The HEX canvas holds the flattened working image pixel for pixel.
    const d = canvas.getContext('2d', { willReadFrequently: true }).getImageData(at.x, at.y, 1, 1).data;
    const hex = setSample(d[0], d[1], d[2]);
    readout('h', `SAMPLED ${hex} AT ${at.x},${at.y}`, 'ok');
    return { ...at, hex };
  }
  canvas.addEventListener('click', (e) => {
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
    if (loadInFlight()) {
      readout('h', 'EXTRACTING… (WAITING FOR THE IMAGE)', 'busy');
      let outcome;
      // The newest load decides: one superseded meanwhile hands over to the next.
      while (loadInFlight()) outcome = await loadInFlight();
      if (!outcome.ok && outcome.error !== 'SUPERSEDED') {
        readout('h', `${$('hReadout').textContent} — EXTRACT NOT RUN`);
        return null;
      }
    }
    const img = image();
    if (!img) return null;
    const forSerial = img.serial;
    const count = Number($('hexCount').value);
    readout('h', 'EXTRACTING…', 'busy');
    return channel.request('extract', { count }).then((reply) => {
      if (reply.superseded) return null;
      // The jobs answered for another image than the one on show: a load came in between.
      const now = image();
      if (reply.serial !== forSerial || !now || now.serial !== forSerial) return extract();
      if (reply.error) { readout('h', `ERROR: ${reply.error.toUpperCase()}`); return null; }
      palette = reply.palette;
      renderPalette();
      readout('h', `PALETTE: ${palette.length} COLOUR${palette.length === 1 ? '' : 'S'}${palette.length < count ? ` (THE IMAGE HAS ONLY ${palette.length})` : ''} — CLICK TO SAMPLE`, 'ok');
      return palette;
    });
  }
  $('hexGenBtn').addEventListener('click', extract);

  return {
    extract,
    sampleAtClient,
    /** A new picture is on show: drawn to sample from, the last one's palette let go. */
    show(img) {
      palette = [];
      renderPalette();
      canvas.width = img.width;
      canvas.height = img.height;
      canvas.getContext('2d', { willReadFrequently: true }).drawImage(img.bitmap, 0, 0);
    },
    state: () => ({ palette: palette.map((c) => c.hex), captured: [...captured], sample: sample && sample.hex, capturedCap: CAPTURED_CAP }),
  };
}
