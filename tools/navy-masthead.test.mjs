import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { drawMasthead, COLS, ROWS, CELL_ASPECT } from './navy-masthead.mjs';

const lines = drawMasthead();
const inkSpan = (rows) => {
  const cols = rows.flatMap((l) => Array.from(l).flatMap((ch, c) => (ch === ' ' ? [] : [c])));
  return [Math.min(...cols), Math.max(...cols)];
};
// The two words, told apart by the blank row between them.
const blank = lines.findIndex((l) => !l.trim());
const top = lines.slice(0, blank);
const bottom = lines.slice(blank + 1).filter((l) => l.trim());

test('the masthead fills a 77 × 16 grid, each line drawn the full width', () => {
  assert.equal(lines.length, ROWS);
  for (const l of lines) assert.equal(l.length, COLS);
  assert.ok(top.length > 0 && bottom.length > 0, 'two words');
  // Equally wide on screen: both words' ink runs from the first column to the last.
  assert.deepEqual(inkSpan(top), [0, COLS - 1]);
  assert.deepEqual(inkSpan(bottom), [0, COLS - 1]);
});

test('glyph pixels stay square in the 0.6 × 1.7 cell, so neither word is squashed', () => {
  // "U.E.S." is 26 glyph pixels wide and 7 tall; "NAVY" 27 by 8. On screen a word is
  // COLS × 0.6em across and rows × 1.7em down; its pixel must be as tall as it is wide.
  for (const [rows, width, height] of [[top.length, 26, 7], [bottom.length, 27, 8]]) {
    const pxWide = (COLS * CELL_ASPECT) / width;
    const pxTall = rows / height;
    assert.ok(Math.abs(pxTall / pxWide - 1) < 0.1, `pixel ${pxWide.toFixed(2)} × ${pxTall.toFixed(2)}`);
  }
});

test('the page carries the art the tool draws now', () => {
  const carried = readFileSync(new URL('../page/recon/navy-logo.txt', import.meta.url), 'utf8');
  assert.equal(carried, lines.join('\n') + '\n', 'page/recon/navy-logo.txt is stale: run node tools/navy-masthead.mjs');
});
