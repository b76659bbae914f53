// The TEXT source: STRING extruded in one of the typefaces that the page carries in
// QUILL_FONTS. Each typeface goes to the font loader's parse step once; nothing is fetched.
// A character the typeface lacks comes out as its "?" glyph (the font object does that).
export const MAX_TEXT = 64;
const TEXT_SIZE = 1;
const fonts = new Map();

function fontFor(key) {
  if (fonts.has(key)) return fonts.get(key);
  const table = typeof QUILL_FONTS !== 'undefined' ? QUILL_FONTS : null;
  const data = table && table[key];
  if (!data) return null;
  const font = new THREE.FontLoader().parse(data);
  fonts.set(key, font);
  return font;
}

/** DEPTH 2–60 → extrusion depth in text units (60 is a deep slab, 2 a thin plate). */
export function extrusionFor(depth) {
  return (depth / 60) * 0.45 * TEXT_SIZE;
}

/**
 * @param {{text: string, font: string, depth: number}} s
 * @returns {{geometry: THREE.BufferGeometry | null, status: string}}
 */
export function buildTextGeometry({ text, font, depth }) {
  const f = fontFor(font);
  if (!f) return { geometry: null, status: 'TYPEFACE TABLE MISSING' };
  const string = Array.from(text).slice(0, MAX_TEXT).join('');
  if (string.trim() === '') return { geometry: null, status: 'EMPTY STRING' };
  const height = extrusionFor(depth);
  const geometry = new THREE.TextGeometry(string, {
    font: f,
    size: TEXT_SIZE,
    height,
    curveSegments: 5,
    bevelEnabled: true,
    bevelThickness: Math.min(0.03, height / 4),
    bevelSize: 0.018,
    bevelSegments: 1,
  });
  geometry.computeBoundingBox();
  return { geometry, status: '' };
}
