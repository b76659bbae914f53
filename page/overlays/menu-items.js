// The context menu's items for the place that was right-clicked. Nothing outside a text field
// can be selected on this console, so the clipboard items only come alive in a field.
import { textFieldOf, isEditable, selectionOf, selectedText, insertText } from './text-field.js';

async function writeClipboard(text, field) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // Without the async clipboard, the field's own selection can still be copied the old way.
    try { field?.focus(); document.execCommand('copy'); } catch { /* nothing to copy with */ }
  }
}

async function pasteFromClipboard(field, range) {
  let text;
  try {
    text = await navigator.clipboard.readText();
  } catch {
    // A refused or unavailable clipboard leaves the field as it was.
    return;
  }
  if (typeof text === 'string' && text !== '') insertText(field, text, range);
}

function deckApi() {
  return window.QUILL?.deck;
}

/**
 * The items for a right-click on `target`: each a label, whether it is enabled and what it
 * does. The field's selection is taken now, since opening the menu must not lose it.
 */
export function menuItemsFor(target) {
  const field = textFieldOf(target);
  const range = field ? selectionOf(field) : null;
  const selection = field ? selectedText(field, range) : '';
  const deck = deckApi();
  // The deck's state class is the record of whether it holds the keys.
  const deckFocused = typeof deck?.isDeckFocused === 'function'
    ? deck.isDeckFocused()
    : Boolean(document.getElementById('divura')?.classList.contains('focused'));
  const canFocusDeck = typeof deck?.focusDeck === 'function' && !deckFocused;
  return [
    { label: 'COPY', enabled: selection !== '', action: () => writeClipboard(selection, field) },
    { label: 'PASTE', enabled: isEditable(field), action: () => pasteFromClipboard(field, range) },
    {
      label: 'SELECT ALL',
      enabled: Boolean(field) && field.value !== '',
      action: () => { field.focus(); field.select(); },
    },
    { separator: true },
    {
      label: 'FOCUS DIVURA',
      enabled: canFocusDeck,
      action: () => {
        // Keys never reach the deck while a page field has focus, so the field lets go first.
        if (document.activeElement instanceof HTMLElement && textFieldOf(document.activeElement)) document.activeElement.blur();
        deck.focusDeck();
      },
    },
  ];
}
