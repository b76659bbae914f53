// Saves a file the user asked for: the one way every export of the page saves (VAZAZ's PNGs,
// RED3O's GIF). Call `save` from the handler of the user's press itself, before anything is
// awaited: the desktop host saves only what a link click with the user's gesture asked for, and
// its engine keeps the gesture only for the work the handler does at once. In the host the
// answer comes when the host says the file is written, with the name it really got (a copy
// number when the name was taken), or why nothing was saved; in a browser tab the download is
// handed to the browser, which says no more.

/** Past this the host has not said how a save went, and it counts as failed. */
export const SAVE_TIMEOUT_MS = 30000;
/** How long a browser gets to read the file from its object URL. */
const BROWSER_URL_MS = 60000;

/**
 * @typedef {{saved: true, name: string} | {saved: false, name: string, reason: string}} SaveOutcome
 * @param {object} [options]
 * @param {object | null} [options.host] the desktop host's bridge (`__HOST__`), null in a browser tab
 * @param {Document} [options.doc]
 * @param {{createObjectURL: (b: Blob) => string, revokeObjectURL: (u: string) => void}} [options.urls]
 * @param {number} [options.timeoutMs]
 * @param {number} [options.browserUrlMs] how long a browser tab keeps a saved file's object URL
 * @returns {{save: (blob: Blob, name: string) => Promise<SaveOutcome>, needsGesture: boolean}}
 *   `needsGesture`: a save started after the press's handler has returned is refused.
 */
export function createFileSaver({ host = null, doc = document, urls = URL, timeoutMs = SAVE_TIMEOUT_MS, browserUrlMs = BROWSER_URL_MS } = {}) {
  // Saves waiting for the host's word, by the object URL each saves from (a fresh one per save).
  const waiting = new Map();
  if (host) {
    const answer = (saved) => ({ payload }) => {
      const finish = payload && waiting.get(payload.url);
      if (!finish) return;
      finish(saved ? { saved: true, name: String(payload.name) } : { saved: false, reason: String(payload.reason || 'unknown failure') });
    };
    host.event.listen('download.finished', answer(true)).catch((error) => console.error('save-file:', error));
    host.event.listen('download.failed', answer(false)).catch((error) => console.error('save-file:', error));
  }

  function save(blob, name) {
    const url = urls.createObjectURL(blob);
    const a = doc.createElement('a');
    a.href = url;
    a.download = name;
    a.style.display = 'none';
    doc.body.appendChild(a);
    a.click();
    a.remove();
    if (!host) {
      setTimeout(() => urls.revokeObjectURL(url), browserUrlMs);
      return Promise.resolve({ saved: true, name });
    }
    return new Promise((resolve) => {
      const timer = setTimeout(() => finish({ saved: false, reason: 'the host never said the file was written' }), timeoutMs);
      function finish(outcome) {
        clearTimeout(timer);
        waiting.delete(url);
        urls.revokeObjectURL(url);
        // A failed save is named as the user asked for it, not as the copy it did not become.
        resolve(outcome.saved ? outcome : { ...outcome, name });
      }
      waiting.set(url, finish);
    });
  }

  return { save, needsGesture: Boolean(host) };
}

/** The readout's line for a save's outcome. */
export function savedText(outcome) {
  return outcome.saved ? `SAVED ${outcome.name}` : `ERROR: NOT SAVED: ${outcome.name} — ${outcome.reason.toUpperCase()}`;
}

/** The line while the save is under way. */
export const savingText = (name) => `SAVING ${name}…`;

/**
 * A canvas as a PNG file, at once: `toBlob` answers later, after the press's gesture is gone.
 * @param {HTMLCanvasElement} canvas
 */
export function canvasPngNow(canvas) {
  const url = canvas.toDataURL('image/png');
  if (!url.startsWith('data:image/png;base64,')) throw new Error('PNG encoding failed');
  const text = atob(url.slice(url.indexOf(',') + 1));
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return new Blob([bytes], { type: 'image/png' });
}
