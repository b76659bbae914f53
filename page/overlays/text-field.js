// The page's text fields as the context menu sees them: what is selected in one, and how text
// is put into one as if typed.

const TEXT_TYPES = new Set(['text', 'search', 'url', 'email', 'tel', 'password', 'number']);

/** The text field at or around `target`, or null. */
export function textFieldOf(target) {
  const el = target instanceof Element ? target.closest('input, textarea') : null;
  if (!el) return null;
  if (el instanceof HTMLTextAreaElement) return el;
  return TEXT_TYPES.has(el.type) ? el : null;
}

export function isEditable(field) {
  return Boolean(field) && !field.readOnly && !field.disabled;
}

/** Number fields have no selection of their own; their whole value counts as the selection. */
function hasSelectionApi(field) {
  return field.selectionStart !== null;
}

export function selectionOf(field) {
  if (!hasSelectionApi(field)) return { start: 0, end: field.value.length };
  return { start: field.selectionStart, end: field.selectionEnd };
}

export function selectedText(field, range = selectionOf(field)) {
  if (field.type === 'password') return '';
  return field.value.slice(range.start, range.end);
}

/**
 * Puts `text` into the field over `range`, as typing would: the change goes into the field's
 * undo history, limits such as maxlength hold, and the field's listeners hear an input event.
 */
export function insertText(field, text, range) {
  field.focus();
  if (range && hasSelectionApi(field)) field.setSelectionRange(range.start, range.end);
  if (document.execCommand('insertText', false, text)) return;
  if (hasSelectionApi(field)) {
    const { start, end } = range ?? selectionOf(field);
    field.setRangeText(text, start, end, 'end');
  } else {
    field.value = text;
  }
  field.dispatchEvent(new Event('input', { bubbles: true }));
  field.dispatchEvent(new Event('change', { bubbles: true }));
}
