// Where VAZAZ's files come in: the drop zone (dropped, or chosen after a click on it) and a
// paste while the page is on show.
import { leftOutOfDrop } from './loader.js';

/**
 * @param {object} o
 * @param {HTMLElement} o.zone
 * @param {HTMLInputElement} o.fileInput
 * @param {(file: File) => Promise<object>} o.load
 * @param {(name: string, err: Error) => void} o.failed reports a drop that brought no file
 * @param {(e: MouseEvent) => boolean} o.clickBrowses whether a click on the zone opens the file chooser
 * @param {() => boolean} o.pageShown whether the VAZAZ page is on show
 */
export function initDropZone({ zone, fileInput, load, failed, clickBrowses, pageShown }) {
  fileInput.addEventListener('change', () => {
    const file = fileInput.files && fileInput.files[0];
    // Cleared so that choosing the same file again loads it again.
    if (file) load(file).finally(() => { fileInput.value = ''; });
  });

  zone.addEventListener('click', (e) => {
    if (clickBrowses(e)) fileInput.click();
  });

  // dragenter/dragleave also fire for the zone's children, so count them.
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
    if (file) { load(file); return; }
    // Nothing the host could hand over (a folder, a device): say so rather than nothing.
    const left = leftOutOfDrop(e.dataTransfer);
    if (left) failed(left.name, left.error);
  });

  document.addEventListener('paste', (e) => {
    if (!pageShown() || !e.clipboardData) return;
    const file = [...e.clipboardData.files].find((f) => f.type.startsWith('image/'))
      || [...e.clipboardData.items].filter((i) => i.kind === 'file' && i.type.startsWith('image/')).map((i) => i.getAsFile()).find(Boolean);
    if (!file) return;
    e.preventDefault();
    load(file);
  });
}
