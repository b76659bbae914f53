// The job's face on the page: the `gifLamp` / `gifReadout` readout, the RENDER
// and ✕ buttons and the `result` area with the thumbnail and the download link.
// It owns the object URL of the shown GIF and revokes it as soon as the GIF
// leaves the page, so repeated renders do not pile up blobs in memory.

import { READOUT, gifFileName, formatBytes } from './job-text.js';
import { createFileSaver, savedText, savingText } from '../../kit/save-file.js';

export class ResultView {
  /**
   * @param {{lamp: HTMLElement, readout: HTMLElement, result: HTMLElement, renderBtn: HTMLButtonElement, stopBtn: HTMLButtonElement}} els
   * @param {{saver?: {save: (blob: Blob, name: string) => Promise<object>}}} [options]
   */
  constructor(els, { saver } = {}) {
    this.els = els;
    this.saver = saver || createFileSaver();
    this.url = null;
  }

  /** Busy: lamp pulsing, ✕ shown, RENDER held until the job ends; the earlier GIF goes. */
  showBusy() {
    this.clearResult();
    this.setLamp('busy');
    this.els.renderBtn.disabled = true;
    this.els.stopBtn.classList.remove('hidden');
  }

  progress(step, done, total, settings) {
    const line = step === 'waiting' ? READOUT.waiting()
      : step === 'rendering' ? READOUT.rendering(done, total, settings)
        : READOUT.encoding(done, total);
    this.setReadout(line);
  }

  /** Finished: ok lamp, thumbnail and download link. */
  showDone(blob, settings) {
    this.endBusy();
    this.clearResult();
    const { width, height, frames } = settings;
    const name = gifFileName({ width, height, frames });
    this.url = URL.createObjectURL(blob);

    const thumb = document.createElement('img');
    thumb.className = 'render-thumb';
    thumb.src = this.url;
    thumb.alt = `rendered GIF, ${width}×${height}, ${frames} frames`;
    thumb.draggable = false;

    const link = document.createElement('a');
    link.className = 'dl';
    link.href = this.url;
    link.download = name;
    link.textContent = '↓ SAVE GIF';
    // The link stays a real one (its address can be copied or dragged); a click saves through the
    // page's one save path, which says on the readout when the file is written.
    const url = this.url;
    link.addEventListener('click', (event) => {
      event.preventDefault();
      const saving = this.saver.save(blob, name);
      this.setLamp('busy');
      this.setReadout(savingText(name));
      saving.then((outcome) => {
        if (this.url !== url) return;
        this.setLamp(outcome.saved ? 'ok' : 'plain');
        this.setReadout(savedText(outcome));
      });
    });

    const fileLine = document.createElement('div');
    fileLine.className = 'render-meta';
    fileLine.textContent = name;
    const sizeLine = document.createElement('div');
    sizeLine.className = 'render-meta';
    sizeLine.textContent = `${width}×${height} · ${frames} fr · ${formatBytes(blob.size)}`;

    const info = document.createElement('div');
    info.className = 'render-info';
    info.append(link, fileLine, sizeLine);
    this.els.result.append(thumb, info);

    this.setLamp('ok');
    this.setReadout(READOUT.done(blob.size, settings));
  }

  showStopped() {
    this.endBusy();
    this.setLamp('plain');
    this.setReadout(READOUT.stopped());
  }

  showError(err) {
    this.endBusy();
    this.setLamp('plain');
    this.setReadout(READOUT.error(err && err.message ? err.message : err));
  }

  endBusy() {
    this.els.renderBtn.disabled = false;
    this.els.stopBtn.classList.add('hidden');
  }

  clearResult() {
    this.els.result.replaceChildren();
    if (this.url) URL.revokeObjectURL(this.url);
    this.url = null;
  }

  setLamp(state) {
    this.els.lamp.classList.toggle('busy', state === 'busy');
    this.els.lamp.classList.toggle('ok', state === 'ok');
  }

  setReadout(text) {
    this.els.readout.textContent = text;
  }
}
