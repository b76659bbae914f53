// Exact colour → index lookup for frames whose colours are already known.
// Keys are 24-bit RGB words; the table is open-addressed and sized so that at
// most a quarter of it is used (256 colours in 1024 slots), which keeps probes
// short on the per-pixel path.

const SLOTS = 1024;
const EMPTY = -1;

export class ColourIndex {
  constructor() {
    this.keys = new Int32Array(SLOTS).fill(EMPTY);
    this.values = new Int16Array(SLOTS);
    /** @type {Array<[number, number, number]>} colours in index order */
    this.colours = [];
  }

  /** @returns {number} index of the RGB word, or -1 */
  get(rgb) {
    let slot = hashSlot(rgb);
    for (;;) {
      const key = this.keys[slot];
      if (key === rgb) return this.values[slot];
      if (key === EMPTY) return -1;
      slot = (slot + 1) & (SLOTS - 1);
    }
  }

  /**
   * Adds a colour (if new) and returns its index. At most 256 colours fit.
   * @returns {number} the index, or -1 when the table is full
   */
  add(rgb) {
    let slot = hashSlot(rgb);
    for (;;) {
      const key = this.keys[slot];
      if (key === rgb) return this.values[slot];
      if (key === EMPTY) break;
      slot = (slot + 1) & (SLOTS - 1);
    }
    if (this.colours.length >= 256) return -1;
    const index = this.colours.length;
    this.keys[slot] = rgb;
    this.values[slot] = index;
    this.colours.push([(rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255]);
    return index;
  }

  get size() {
    return this.colours.length;
  }

  /** @param {Array<[number, number, number]>} palette */
  static from(palette) {
    const table = new ColourIndex();
    for (const [r, g, b] of palette) table.add(packRgb(r, g, b));
    return table;
  }
}

export function packRgb(r, g, b) {
  return (r << 16) | (g << 8) | b;
}

function hashSlot(rgb) {
  return Math.imul(rgb, 0x9e3779b1) >>> 22;
}
