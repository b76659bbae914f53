// The context menu's items for the place that was right-clicked. Nothing outside a text field
// can be selected on this console, so the clipboard items only come alive in a field.
import { textFieldOf, isEditable, selectionOf, selectedText, insertText } from './text-field.js';
import { copyText, readClipboardText } from '../kit/clipboard.js';

async function pasteFromClipboard(field, range) {
  // The paste command acts on the focused field only; a refused or empty clipboard leaves the
  // field as it was.
  field.focus();
  const text = await readClipboardText();
  if (typeof text === 'string' && text !== '') insertText(field, text, range);
}

/**
 * The items for a right-click on `target`: each a label, whether it is enabled and what it
 * does. The field's selection is taken now, since opening the menu must not lose it.
 * deck: the deck's API (focus(), focused).
 */
export function menuItemsFor(target, deck) {
  const field = textFieldOf(target);
  const range = field ? selectionOf(field) : null;
  const selection = field ? selectedText(field, range) : '';
  return [
    { label: 'COPY', enabled: selection !== '', action: () => copyText(selection) },
    { label: 'PASTE', enabled: isEditable(field), action: () => pasteFromClipboard(field, range) },
    {
      label: 'SELECT ALL',
      enabled: Boolean(field) && field.value !== '',
      action: () => { field.focus(); field.select(); },
    },
    { separator: true },
    {
      label: 'FOCUS DIVURA',
      enabled: !deck.focused,
      action: () => {
        // Keys never reach the deck while a page field has focus, so the field lets go first.
        if (document.activeElement instanceof HTMLElement && textFieldOf(document.activeElement)) document.activeElement.blur();
        deck.focus();
      },
    },
  ];
}
