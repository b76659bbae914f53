// What the VAZAZ views share: each view's readout and lamp, the short-lived label on a pressed
// button, and the export of a view's picture through the saver.
import { savedText, savingText } from '../kit/save-file.js';

/** A file name part: lower case, letters, digits and dashes only. */
export const slug = (s) => String(s).toLowerCase().replace(/\.[a-z0-9]+$/, '').replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '').slice(0, 40) || 'image';

export const canvasBlob = (canvas) => new Promise((resolve, reject) =>
  canvas.toBlob((b) => (b ? resolve(b) : reject(new Error('PNG encoding failed'))), 'image/png'));

export const COPY_FEEDBACK_MS = 1600;

/** A label on `button` that changes back after a moment. */
export function flash(button, text) {
  const original = button.dataset.label || button.textContent;
  button.dataset.label = original;
  button.textContent = text;
  clearTimeout(button._flash);
  button._flash = setTimeout(() => { button.textContent = original; delete button.dataset.label; }, COPY_FEEDBACK_MS);
}

/**
 * @param {{$: (id: string) => HTMLElement, saver: {save: Function, needsGesture: boolean}, image: () => object|null}} o
 */
export function createPanel({ $, saver, image }) {
  // The jobs that have answered: an export saves at once only from an answer already in.
  const answered = new WeakSet();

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

  /**
   * Saves what `make()` draws for the export button `button` of view `prefix`. The file is made
   * and its save started inside the press when the job it shows has answered; a press while
   * the job still runs waits for it, and where saving needs the press (the desktop host) asks
   * for another one.
   */
  async function exportFile(prefix, job, button, make) {
    if (!image()) return null;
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

  return {
    lampOnly,
    readout,
    exportFile,
    /** `job`, marked answered once it settles. */
    watched(job) {
      const mark = () => answered.add(job);
      job.then(mark, mark);
      return job;
    },
    /** Reports a failed export in the view's readout. */
    failed: (prefix) => (e) => readout(prefix, `ERROR: ${String(e && e.message ? e.message : e).toUpperCase()}`),
  };
}
