// Keystroke capture for the deck. One listener on the document serves it, and only while the
// deck holds focus: the page's real text fields keep every key they are given, and the deck's
// input line is drawn by the page itself, never a native text control.

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'url', 'tel', 'email', 'password', 'number', '']);

/** A field of the page that takes typed text of its own. */
export function isTextField(el) {
  if (!el || el === document.body) return false;
  if (el.isContentEditable) return true;
  if (el.tagName === 'TEXTAREA') return !el.hasAttribute('data-clipboard-scratch');
  if (el.tagName === 'INPUT') return TEXT_INPUT_TYPES.has((el.getAttribute('type') || '').toLowerCase());
  return false;
}

/** A key that stands for one character. AltGr arrives as Ctrl+Alt and still types. */
function printableChar(e) {
  if (e.isComposing) return null;
  if ((e.ctrlKey || e.metaKey) && !(e.ctrlKey && e.altKey)) return null;
  return Array.from(e.key).length === 1 ? e.key : null;
}

/**
 * deckEl:      the deck unit (#divura)
 * state:       { focused, booting, choicesOpen } read live
 * isMenuOpen:  whether the page's context menu is open
 * actions:     focus(), blur(), type(text), paste(text), backspace(), submit(), recall(±1), complete()
 */
export function attachKeyboard(deckEl, state, isMenuOpen, actions) {
  document.addEventListener('keydown', (e) => {
    if (isTextField(document.activeElement)) return;
    if (!state.focused) {
      if (e.key === '`' && !e.ctrlKey && !e.metaKey && !e.altKey) {
        e.preventDefault();
        actions.focus();
        return;
      }
      // While the story waits for a pick, its number is meant for the deck wherever the keyboard
      // was left; Enter stays with whatever holds the keyboard until a digit brings it here.
      const digit = printableChar(e);
      if (state.choicesOpen && !state.booting && !isMenuOpen() && digit !== null && /^[0-9]$/.test(digit)) {
        e.preventDefault();
        actions.focus();
        actions.type(digit);
      }
      return;
    }
    if (e.key === 'Escape') {
      // An open context menu takes its own Escape; the deck keeps the keys.
      if (isMenuOpen()) return;
      e.preventDefault();
      actions.blur();
      return;
    }
    const ch = printableChar(e);
    const handled = ch !== null || ['Enter', 'Backspace', 'ArrowUp', 'ArrowDown', 'Tab'].includes(e.key);
    if (!handled) return;
    // Swallowed even while booting, so that Space never scrolls and Backspace never navigates.
    e.preventDefault();
    if (state.booting || e.repeat && e.key === 'Enter') return;
    if (ch !== null) actions.type(ch);
    else if (e.key === 'Enter') actions.submit();
    else if (e.key === 'Backspace') actions.backspace();
    else if (e.key === 'Tab') { if (!e.shiftKey) actions.complete(); }
    else if (e.key === 'ArrowUp') actions.recall(-1);
    else actions.recall(1);
  });

  document.addEventListener('paste', (e) => {
    if (!state.focused || state.booting || isTextField(document.activeElement)) return;
    const text = e.clipboardData ? e.clipboardData.getData('text/plain') : '';
    e.preventDefault();
    if (text) actions.paste(text);
  });

  // A press on the deck takes the keyboard; a primary press anywhere else gives it back.
  document.addEventListener('mousedown', (e) => {
    if (deckEl.contains(e.target)) {
      actions.focus();
    } else if (e.button === 0 && state.focused) {
      actions.blur();
    }
  }, true);

  // A page text field that takes focus by any means (Tab, a click, a script) takes the keys too.
  document.addEventListener('focusin', (e) => {
    if (state.focused && isTextField(e.target)) actions.blur();
  });
}
