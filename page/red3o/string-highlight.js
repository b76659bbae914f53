// The STRING field lit from the other end of the wire: the story points the player at it
// through the deck, which asks for it here rather than touching the field itself.
const STRING_FIELD_ID = 'text';

export function highlightString(on = true) {
  document.getElementById(STRING_FIELD_ID)?.classList.toggle('stranger-highlight', on);
}
