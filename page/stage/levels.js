// Lookup tables that turn an 8-bit value into one of LEVELS evenly spaced
// output levels. Level k of L stands for the value k · 255 / (L − 1).

/**
 * Level index table for ordered dithering with an n × n threshold matrix.
 *
 * A value v lies at p = v · (L − 1) / 255 on the level scale, between level
 * floor(p) and the one above. Matrix entry M places its threshold at
 * (M + ½) / n² of that gap, so the n² entries split every gap into n² + 1 even
 * steps: a flat area takes one of n² + 1 dot densities. The pixel rounds up when
 * the fractional part of p passes its threshold. A 1 × 1 matrix (entry 0, the
 * threshold ½) is plain rounding to the nearest level.
 *
 * Entry (cell · 256 + v) holds the level index of value v at matrix cell
 * `cell` (= row · n + column), so the inner loop does one lookup per channel.
 * @param {Uint8Array} matrix Bayer indices 0 … n² − 1, row-major
 * @param {number} levels 2 … 16
 * @returns {Uint8Array} n² · 256 level indices
 */
export function orderedLevelTable(matrix, levels) {
  const cells = matrix.length;
  const table = new Uint8Array(cells * 256);
  const top = levels - 1;
  for (let cell = 0; cell < cells; cell++) {
    const threshold = (matrix[cell] + 0.5) / cells;
    for (let v = 0; v < 256; v++) {
      const p = (v * top) / 255;
      const below = Math.floor(p);
      const k = below + (p - below > threshold ? 1 : 0);
      table[cell * 256 + v] = k > top ? top : k;
    }
  }
  return table;
}

/**
 * The 8-bit value of each level, rounded: 0, …, 255.
 * @param {number} levels
 * @returns {Uint8Array}
 */
export function levelValues(levels) {
  const values = new Uint8Array(levels);
  for (let k = 0; k < levels; k++) values[k] = Math.round((k * 255) / (levels - 1));
  return values;
}
