// The page's way to the system clipboard: the one copy path of the whole page (the deck's copy
// buttons, the context menu) and the context menu's read for PASTE. The asynchronous clipboard
// can be refused (no permission, no focus); the older copy command through a scratch field then
// takes over.

function copyThroughScratchField(text) {
  const previous = document.activeElement;
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.setAttribute('data-clipboard-scratch', '');
  field.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0;';
  document.body.appendChild(field);
  field.select();
  let ok;
  try { ok = document.execCommand('copy'); } catch { ok = false; }
  field.remove();
  if (previous && previous !== document.body && typeof previous.focus === 'function') previous.focus();
  return ok;
}

// A write the browser neither grants nor refuses (a page without focus can leave it pending)
// must not leave the player without an answer: after this long the copy command takes over,
// still inside the click's user activation.
const ASYNC_CLIPBOARD_WAIT_MS = 1000;

/** Resolves true when the text reached the clipboard. */
export async function copyText(text) {
  try {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      let timer = 0;
      const gaveUp = new Promise((resolve) => { timer = setTimeout(() => resolve('pending'), ASYNC_CLIPBOARD_WAIT_MS); });
      const outcome = await Promise.race([navigator.clipboard.writeText(text).then(() => 'written'), gaveUp]);
      clearTimeout(timer);
      if (outcome === 'written') return true;
    }
  } catch { /* fall through to the copy command */ }
  return copyThroughScratchField(text);
}

// The paste command hands the clipboard to a paste event where the engine lets the page paste:
// the desktop host does, and there it is the only way to text another program copied, since
// WebKit's asynchronous read answers such text with an empty string. A browser tab refuses the
// command and fires nothing. Only the event's plain text is taken, and no other listener hears
// it, so nothing but text reaches the page this way.
function readThroughPasteCommand() {
  let text = null;
  const take = (event) => {
    text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    event.preventDefault();
    event.stopImmediatePropagation();
  };
  window.addEventListener('paste', take, { capture: true, once: true });
  try { document.execCommand('paste'); } catch { /* refused: the asynchronous read is left */ }
  window.removeEventListener('paste', take, { capture: true });
  return text;
}

/**
 * Resolves with the clipboard's text ('' when it holds none), or null when the page may not read
 * it. Call it inside the user's gesture: the paste command is tried first, synchronously.
 */
export async function readClipboardText() {
  const pasted = readThroughPasteCommand();
  if (pasted !== null) return pasted;
  try {
    if (navigator.clipboard && navigator.clipboard.readText) return await navigator.clipboard.readText();
  } catch { /* refused or unavailable */ }
  return null;
}
