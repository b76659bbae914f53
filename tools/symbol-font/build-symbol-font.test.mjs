import { test } from 'node:test';
import assert from 'node:assert/strict';
import opentype from 'opentype.js';
import { symbolFont, FAMILY } from './build-symbol-font.mjs';

test('the symbol font parses back with an outline for ⧉ that sits on the baseline within one advance or so', () => {
  const font = opentype.parse(symbolFont());
  assert.equal(font.names.fontFamily.en, FAMILY);
  const glyph = font.charToGlyph('⧉');
  assert.notEqual(glyph.index, 0, '⧉ maps to a glyph of its own, not .notdef');
  const box = glyph.getBoundingBox();
  assert.equal(box.y1, 0);
  assert.ok(box.y2 > 500 && box.y2 <= font.ascender, `top ${box.y2}`);
  assert.ok(box.x1 > -60 && box.x2 < glyph.advanceWidth + 60, `x ${box.x1}…${box.x2}`);
  assert.ok(glyph.path.commands.length > 0);
});
