// Bayer index matrices for ordered dithering.
//
// The 2n × 2n matrix is built from the n × n matrix M as four blocks:
//   4M     4M + 2
//   4M + 3 4M + 1
// Starting the recursion from the 1 × 1 matrix (0) yields the familiar 2 × 2
// rows (0, 2) and (3, 1), so one rule covers every size.

/**
 * The Bayer index matrix of size n (a power of two, 1 to 16), row-major:
 * entry (row y, column x) is at y * n + x and holds a value 0 … n² − 1.
 * @param {number} n
 * @returns {Uint8Array}
 */
export function bayerMatrix(n) {
  if (!Number.isInteger(n) || n < 1 || n > 16 || (n & (n - 1)) !== 0) {
    throw new RangeError(`bayerMatrix: size must be a power of two from 1 to 16, got ${n}`);
  }
  let size = 1;
  let m = new Uint8Array([0]);
  while (size < n) {
    const next = new Uint8Array(4 * size * size);
    const width = 2 * size;
    for (let y = 0; y < size; y++) {
      for (let x = 0; x < size; x++) {
        const base = 4 * m[y * size + x];
        next[y * width + x] = base;                          // top left
        next[y * width + x + size] = base + 2;               // top right
        next[(y + size) * width + x] = base + 3;             // bottom left
        next[(y + size) * width + x + size] = base + 1;      // bottom right
      }
    }
    m = next;
    size = width;
  }
  return m;
}
