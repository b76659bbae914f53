// The deck's input line as plain state: the typed text and the recall of earlier commands.
// No DOM here, so the editing rules can be exercised on their own.

/** Longest line the prompt accepts; a runaway paste must not flood the input row. */
const MAX_LINE_LENGTH = 256;
/** How many submitted commands Up can bring back. */
const HISTORY_SIZE = 64;

/** Control characters and line breaks would break the one-line prompt; tabs become blanks. */
export function sanitiseTyped(text) {
  // eslint-disable-next-line no-control-regex -- matching control characters is the point
  return String(text).replace(/\r\n|[\r\n\t]/g, ' ').replace(/[\u0000-\u001f\u007f]/g, '');
}

export class LineEditor {
  constructor({ maxLength = MAX_LINE_LENGTH, historySize = HISTORY_SIZE } = {}) {
    this.maxLength = maxLength;
    this.historySize = historySize;
    this.text = '';
    this.history = [];
    // Position while recalling: history.length means "the line being written", not a recall.
    this.cursor = 0;
    this.draft = '';
  }

  /** Appends typed or pasted text, cut at the line's limit. Returns whether anything changed. */
  insert(str) {
    const clean = sanitiseTyped(str);
    const room = this.maxLength - this.text.length;
    if (!clean || room <= 0) return false;
    this.text += clean.slice(0, room);
    return true;
  }

  backspace() {
    if (!this.text) return false;
    // Step back over a whole code point so a surrogate pair never splits.
    const chars = Array.from(this.text);
    chars.pop();
    this.text = chars.join('');
    return true;
  }

  clear() {
    this.text = '';
    this.cursor = this.history.length;
    this.draft = '';
  }

  /** Empties the line and returns what it held; non-blank lines go into the recall list. */
  submit() {
    const line = this.text;
    if (line.trim() && this.history[this.history.length - 1] !== line) {
      this.history.push(line);
      if (this.history.length > this.historySize) this.history.shift();
    }
    this.clear();
    return line;
  }

  /** Up: the previous command. The line being written is kept and comes back past the newest. */
  recallPrevious() {
    if (!this.history.length || this.cursor === 0) return false;
    if (this.cursor === this.history.length) this.draft = this.text;
    this.cursor -= 1;
    this.text = this.history[this.cursor];
    return true;
  }

  /** Down: the next command, and after the newest the line that was being written. */
  recallNext() {
    if (this.cursor >= this.history.length) return false;
    this.cursor += 1;
    this.text = this.cursor === this.history.length ? this.draft : this.history[this.cursor];
    return true;
  }
}
