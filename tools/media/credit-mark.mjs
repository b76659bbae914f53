// The maker's credit stamped in the corner of the logo animation, in a 5 × 7 pixel face.
// Only the glyphs the mark needs are drawn; '@' stands for the copyright sign (7 wide).

const GLYPHS = {
  '@': ['.#####.', '#.....#', '#..##.#', '#.#...#', '#..##.#', '#.....#', '.#####.'],
  A: ['.###.', '#...#', '#...#', '#####', '#...#', '#...#', '#...#'],
  E: ['#####', '#....', '#....', '####.', '#....', '#....', '#####'],
  N: ['#...#', '##..#', '#.#.#', '#..##', '#...#', '#...#', '#...#'],
  O: ['.###.', '#...#', '#...#', '#...#', '#...#', '#...#', '.###.'],
  R: ['####.', '#...#', '#...#', '####.', '#.#..', '#..#.', '#...#'],
  S: ['.####', '#....', '#....', '.###.', '....#', '....#', '####.'],
  T: ['#####', '..#..', '..#..', '..#..', '..#..', '..#..', '..#..'],
  V: ['#...#', '#...#', '#...#', '#...#', '#...#', '.#.#.', '..#..'],
  ' ': ['...', '...', '...', '...', '...', '...', '...'],
};

export const CREDIT_TEXT = '@ OSTRAVEN';
export const GLYPH_HEIGHT = 7;

/**
 * Calls plot(x, y) for every lit pixel of `text` drawn with its top-left corner at (left, top).
 * Returns the width drawn, so callers can check where the mark ends.
 */
export function drawCredit(plot, left, top, text = CREDIT_TEXT) {
  let x = left;
  for (const ch of text) {
    const rows = GLYPHS[ch];
    if (!rows) throw new Error(`credit mark: no glyph for ${JSON.stringify(ch)}`);
    rows.forEach((row, dy) => {
      for (let dx = 0; dx < row.length; dx++) if (row[dx] === '#') plot(x + dx, top + dy);
    });
    x += rows[0].length + 1;
  }
  return x - 1 - left;
}
