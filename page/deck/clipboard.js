// Copies text to the system clipboard. The asynchronous clipboard can be refused (no
// permission, no focus); the older copy command through a scratch field then takes over.

function copyThroughScratchField(text) {
  const previous = document.activeElement;
  const field = document.createElement('textarea');
  field.value = text;
  field.setAttribute('readonly', '');
  field.setAttribute('data-deck-scratch', '');
  field.style.cssText = 'position:fixed;left:-9999px;top:0;opacity:0;';
  document.body.appendChild(field);
  field.select();
  let ok = false;
  try { ok = document.execCommand('copy'); } catch { ok = false; }
  field.remove();
  if (previous && previous !== document.body && typeof previous.focus === 'function') previous.focus();
  return ok;
}

/** Resolves true when the text reached the clipboard. */
export async function copyText(text) {
  try {
    if (navigator.clipboard && navigator.clipboard.writeText) {
      await navigator.clipboard.writeText(text);
      return true;
    }
  } catch { /* fall through to the copy command */ }
  return copyThroughScratchField(text);
}
