import { test } from 'node:test';
import assert from 'node:assert/strict';
import { LineEditor, sanitiseTyped } from './line-editor.js';

test('typing, erasing and the length limit', () => {
  const ed = new LineEditor({ maxLength: 8 });
  ed.insert('ab');
  ed.insert('c');
  assert.equal(ed.text, 'abc');
  ed.backspace();
  assert.equal(ed.text, 'ab');
  assert.equal(ed.insert('0123456789'), true);
  assert.equal(ed.text, 'ab012345', 'cut at the limit');
  assert.equal(ed.insert('x'), false, 'a full line takes nothing more');
  const emoji = new LineEditor();
  emoji.insert('a\u{1F600}');
  emoji.backspace();
  assert.equal(emoji.text, 'a', 'backspace removes a whole code point');
  assert.equal(new LineEditor().backspace(), false);
});

test('pasted text is flattened onto the one prompt line', () => {
  for (const [input, expected] of [
    ['run\nquill', 'run quill'],
    ['a\r\nb\tc', 'a b c'],
    ['bell\u0007 esc\u001b', 'bell esc'],
    ['plain', 'plain'],
  ]) assert.equal(sanitiseTyped(input), expected, JSON.stringify(input));
});

test('submit empties the line and records non-blank, non-repeated commands', () => {
  const ed = new LineEditor({ historySize: 3 });
  for (const line of ['help', 'help', '   ', 'clear', 'a', 'b']) { ed.insert(line); ed.submit(); }
  assert.equal(ed.text, '');
  assert.deepEqual(ed.history, ['clear', 'a', 'b'], 'repeats and blanks skipped, oldest dropped');
});

test('Up and Down walk the history and bring the draft back', () => {
  const ed = new LineEditor();
  for (const line of ['one', 'two']) { ed.insert(line); ed.submit(); }
  ed.insert('dra');
  assert.equal(ed.recallNext(), false, 'nothing below the line being written');
  ed.recallPrevious();
  assert.equal(ed.text, 'two');
  ed.recallPrevious();
  assert.equal(ed.text, 'one');
  assert.equal(ed.recallPrevious(), false, 'stops at the oldest');
  assert.equal(ed.text, 'one');
  ed.recallNext();
  ed.recallNext();
  assert.equal(ed.text, 'dra', 'the unfinished line returns');
  ed.recallPrevious();
  ed.insert('!');
  assert.equal(ed.submit(), 'two!');
  assert.deepEqual(ed.history, ['one', 'two', 'two!']);
});
