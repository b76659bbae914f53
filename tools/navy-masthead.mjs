#!/usr/bin/env node
// Draws the reconstruction's navy masthead: "U.E.S." over "NAVY" in a fixed grid of 77 columns
// by 16 rows, for the console's 0.6em × 1.7em glyph cell. Each line is drawn at the scale that
// makes it exactly as wide as the grid, so the two lines come out equally wide whatever their
// letter counts; a glyph pixel is stretched by the cell's aspect so the letters are not squashed.
//
//   node tools/navy-masthead.mjs            rewrites page/recon/navy-logo.txt
//   node tools/navy-masthead.mjs --print    prints the grid instead
import { writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const COLS = 77;
export const ROWS = 16;
/** Width over height of one glyph cell (0.6em by 1.7em). */
export const CELL_ASPECT = 0.6 / 1.7;

// Two small faces with one-pixel strokes, just the letters the masthead needs. Their heights
// are picked so that, at the scale that makes each word the grid's width, one glyph pixel comes
// out one row tall: 7 rows for "U.E.S." (5-wide letters), 8 for "NAVY" (6-wide letters), and with
// the blank row between them the grid's 16.
const FACE_7 = {
  U: ['#...#', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
  E: ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
  S: ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
  '.': ['..', '..', '..', '..', '..', '##', '##'],
};
const FACE_8 = {
  N: ['#....#', '##...#', '#.#..#', '#.#..#', '#..#.#', '#..#.#', '#...##', '#....#'],
  A: ['..##..', '.#..#.', '#....#', '#....#', '######', '#....#', '#....#', '#....#'],
  V: ['#....#', '#....#', '#....#', '#....#', '.#..#.', '.#..#.', '..##..', '..##..'],
  Y: ['#....#', '#....#', '.#..#.', '..##..', '..##..', '..##..', '..##..', '..##..'],
};
const GAP = 1; // blank glyph pixels between letters

/** Lays a word out in `face` as rows of '#' / '.' glyph pixels. */
export function wordBitmap(word, face) {
  const height = Object.values(face)[0].length;
  const rows = Array.from({ length: height }, () => '');
  Array.from(word).forEach((ch, i) => {
    const glyph = face[ch];
    if (!glyph) throw new Error(`navy-masthead: no glyph for ${JSON.stringify(ch)}`);
    for (let r = 0; r < height; r++) rows[r] += (i ? '.'.repeat(GAP) : '') + glyph[r];
  });
  return rows;
}

// Ink by coverage, from a bare edge to a solid cell.
const RAMP = [' ', '.', ':', '+', '#', '@'];
const SAMPLES = 6;

/**
 * Draws one word `cols` wide. The glyph pixel is cols/width cells wide and as many rows tall as
 * keeps it square on screen; the row count is that height rounded. Each cell takes the ink its
 * share of the glyph pixels covers (sampled on a SAMPLES × SAMPLES grid).
 */
export function drawWord(word, face, cols) {
  const bitmap = wordBitmap(word, face);
  const glyphRows = bitmap.length;
  const width = bitmap[0].length;
  const sx = cols / width; // cells per glyph pixel, across
  const sy = sx * CELL_ASPECT; // rows per glyph pixel, down
  const rows = Math.round(glyphRows * sy);
  const ry = rows / glyphRows; // the rounded row pitch actually used
  const lines = [];
  for (let r = 0; r < rows; r++) {
    let line = '';
    for (let c = 0; c < cols; c++) {
      let hit = 0;
      for (let j = 0; j < SAMPLES; j++) {
        const y = Math.floor((r + (j + 0.5) / SAMPLES) / ry);
        for (let i = 0; i < SAMPLES; i++) {
          const x = Math.floor((c + (i + 0.5) / SAMPLES) / sx);
          if (bitmap[y][x] === '#') hit++;
        }
      }
      const cover = hit / (SAMPLES * SAMPLES);
      line += cover === 0 ? ' ' : RAMP[Math.max(1, Math.round(cover * (RAMP.length - 1)))];
    }
    lines.push(line);
  }
  return lines;
}

/** The whole masthead: the two words, each the grid's width, a blank row between, padded to ROWS. */
export function drawMasthead() {
  const top = drawWord('U.E.S.', FACE_7, COLS);
  const bottom = drawWord('NAVY', FACE_8, COLS);
  const lines = [...top, ''.padEnd(COLS), ...bottom];
  if (lines.length > ROWS) throw new Error(`navy-masthead: ${lines.length} rows, the grid holds ${ROWS}`);
  while (lines.length < ROWS) lines.push(''.padEnd(COLS));
  return lines;
}

const OUT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../page/recon/navy-logo.txt');

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const text = drawMasthead().join('\n') + '\n';
  if (process.argv.includes('--print')) process.stdout.write(text);
  else { writeFileSync(OUT, text); console.log(`navy-masthead: wrote ${path.relative(process.cwd(), OUT)}`); }
}
