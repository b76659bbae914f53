// Generates build/media/quill-symbols.otf: a one-glyph OpenType font for ⧉ (U+29C9, TWO JOINED
// SQUARES), the copy buttons' glyph. The page's monospace stack falls back to the platform's
// fonts, and no font Debian installs with the web view (DejaVu, URW) has this character, so
// without this face "⧉ COPY" showed an empty box there. The page names the face only for this
// code point (unicode-range), so every other character keeps its font.
//
// The glyph is drawn here rather than cut from another font: it is two square outlines, the
// front one whole and the back one showing only where the front does not cover it, sized to sit
// among capitals of a 0.6 em monospace face (a little wider than the advance, so it reads at the
// buttons' 9 px).
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import opentype from 'opentype.js';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const DEFAULT_OUT = path.join(ROOT, 'build/media/quill-symbols.otf');

export const FAMILY = 'Quill Symbols';
export const CODE_POINTS = [0x29c9];

const UNITS_PER_EM = 1000;
const ADVANCE = 600;
const STROKE = 85;
const SIDE = 520;
const OFFSET = 110;
const LEFT = (ADVANCE - SIDE - OFFSET) / 2;

/** Filled rectangles, all wound the same way, so overlaps stay filled. */
function rectangles(list) {
  const p = new opentype.Path();
  for (const [x0, y0, x1, y1] of list) {
    p.moveTo(x0, y0);
    p.lineTo(x0, y1);
    p.lineTo(x1, y1);
    p.lineTo(x1, y0);
    p.close();
  }
  return p;
}

function joinedSquares() {
  const [fx0, fy0] = [LEFT, 0];
  const [fx1, fy1] = [fx0 + SIDE, fy0 + SIDE];
  const [bx0, by0] = [fx0 + OFFSET, fy0 + OFFSET];
  const [bx1, by1] = [bx0 + SIDE, by0 + SIDE];
  return rectangles([
    // front square
    [fx0, fy0, fx1, fy0 + STROKE], [fx0, fy1 - STROKE, fx1, fy1],
    [fx0, fy0, fx0 + STROKE, fy1], [fx1 - STROKE, fy0, fx1, fy1],
    // back square, where the front does not hide it
    [bx0, by1 - STROKE, bx1, by1], [bx1 - STROKE, by0, bx1, by1],
    [bx0, fy1, bx0 + STROKE, by1], [fx1, by0, bx1, by0 + STROKE],
  ]);
}

/** @returns {ArrayBuffer} the font file */
export function symbolFont() {
  const notdef = new opentype.Glyph({ name: '.notdef', unicode: 0, advanceWidth: ADVANCE, path: new opentype.Path() });
  const squares = new opentype.Glyph({ name: 'uni29C9', unicode: 0x29c9, advanceWidth: ADVANCE, path: joinedSquares() });
  const font = new opentype.Font({
    familyName: FAMILY,
    styleName: 'Regular',
    unitsPerEm: UNITS_PER_EM,
    // Within the line box of the faces it stands in for, so a line holding it is no taller.
    ascender: 760,
    descender: -240,
    glyphs: [notdef, squares],
  });
  return atFixedTime(() => font.toArrayBuffer());
}

// The font's head table carries creation and modification times, which the library takes from
// the clock; a fixed time keeps the file, and so the page, the same from build to build.
const FIXED_TIME = Date.UTC(2026, 0, 1);
function atFixedTime(work) {
  const RealDate = globalThis.Date;
  globalThis.Date = class extends RealDate {
    constructor(...args) { super(...(args.length ? args : [FIXED_TIME])); }
    static now() { return FIXED_TIME; }
  };
  try {
    return work();
  } finally {
    globalThis.Date = RealDate;
  }
}

export async function buildSymbolFont(outPath = DEFAULT_OUT) {
  mkdirSync(path.dirname(outPath), { recursive: true });
  writeFileSync(outPath, Buffer.from(symbolFont()));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] ? path.resolve(process.argv[2]) : DEFAULT_OUT;
  await buildSymbolFont(out);
  console.log(`symbol font: ${path.relative(process.cwd(), out)}`);
}
