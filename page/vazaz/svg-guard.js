// What an SVG may cost before the page draws it. An SVG is drawn on the page thread in every
// engine (no worker can draw one), and its drawing cost has little to do with its size on disk:
// entities expand, <use> and url(#…) references repeat whole subtrees, and some filter
// primitives cost in proportion to a parameter. So the text is read first and its cost worked
// out from its markup alone; what would cost too much is refused with the reason, and only the
// text that was judged is drawn. Pure (no DOM): the markup is read by a small tokenizer of
// well-formed XML, since a DOM parser would expand the entities it is meant to refuse.
import { WORKING_MAX_SIDE } from './geometry.js';

/** Bytes of SVG text read at the most. */
export const SVG_MAX_BYTES = 2 << 20;
/** Elements drawn at the most, each <use> and url(#…) reference counting what it repeats. */
export const SVG_MAX_ELEMENTS = 10000;
/** Filter primitives run at the most, counted per element they apply to. */
export const SVG_MAX_FILTER_PRIMITIVES = 16;
/** Elements inside one another at the most. */
export const SVG_MAX_DEPTH = 256;
/** Filter primitives whose work grows with a parameter: the parameter's limit, in drawn pixels where it is a length. */
const COSTLY = {
  femorphology: { attr: 'radius', max: 24, length: true, what: 'MORPHOLOGY RADIUS' },
  feconvolvematrix: { attr: 'order', max: 9, length: false, what: 'CONVOLUTION ORDER' },
  feturbulence: { attr: 'numoctaves', max: 10, length: false, what: 'TURBULENCE OCTAVES' },
};

export class SvgRefusal extends Error {
  constructor(message) { super(message); this.name = 'SvgRefusal'; }
}

const grouped = (n) => Math.round(n).toLocaleString('en-US');
const megabytes = (n) => `${(n / (1 << 20)).toFixed(n < 10 << 20 ? 1 : 0)} MB`;

const TOO_COMPLEX = `SVG TOO COMPLEX (MORE THAN ${SVG_MAX_ELEMENTS.toLocaleString('en-US')} ELEMENTS)`;

const TAG = /<([^\s/>!?]+)((?:\s+[^\s=/>]+\s*=\s*(?:"[^"]*"|'[^']*'))*)\s*(\/?)>/y;
const ATTR = /([^\s=/>]+)\s*=\s*(?:"([^"]*)"|'([^']*)')/g;
const REFS = /url\(\s*['"]?#([^'")\s]+)['"]?\s*\)/g;
const CSS_FILTER_FUNCTIONS = /\b(?:blur|drop-shadow)\s*\(/g;

// Parts of a filter primitive rather than primitives of their own.
const NOT_PRIMITIVES = /^fe(?:func[rgba]|mergenode|distantlight|pointlight|spotlight)$/;

const localName = (name) => name.slice(name.indexOf(':') + 1).toLowerCase();

/** The end of the construct opening at `at` that runs to `close`; -1 when the text ends first. */
const through = (text, at, close) => {
  const end = text.indexOf(close, at);
  return end < 0 ? -1 : end + close.length;
};

/** Where a DOCTYPE at `at` ends, or the refusal when it declares anything of its own. */
function doctypeEnd(text, at) {
  let quote = '';
  for (let i = at + 9; i < text.length; i++) {
    const c = text[i];
    if (quote) { if (c === quote) quote = ''; continue; }
    if (c === '"' || c === "'") quote = c;
    else if (c === '[') throw new SvgRefusal('SVG DECLARES ENTITIES');
    else if (c === '>') return i + 1;
  }
  return -1;
}

/**
 * Reads the markup into a tree of {name, attrs, children, text}: only as far as judging its cost
 * needs. @throws {SvgRefusal}
 */
function parse(text) {
  const root = { name: '#document', attrs: {}, children: [], text: '' };
  const stack = [root];
  let at = 0;
  let count = 0;
  for (;;) {
    const lt = text.indexOf('<', at);
    const top = stack[stack.length - 1];
    if (lt < 0) { top.text += text.slice(at); break; }
    top.text += text.slice(at, lt);
    let end;
    if (text.startsWith('<!--', lt)) end = through(text, lt + 4, '-->');
    else if (text.startsWith('<![CDATA[', lt)) {
      end = through(text, lt + 9, ']]>');
      if (end > 0) top.text += text.slice(lt + 9, end - 3);
    } else if (text.startsWith('<?', lt)) end = through(text, lt + 2, '?>');
    else if (/^<!doctype/i.test(text.slice(lt, lt + 9))) end = doctypeEnd(text, lt);
    else if (/^<!entity/i.test(text.slice(lt, lt + 8))) throw new SvgRefusal('SVG DECLARES ENTITIES');
    else if (text.startsWith('</', lt)) {
      end = through(text, lt + 2, '>');
      if (stack.length === 1) throw new SvgRefusal('NOT WELL-FORMED SVG');
      stack.pop();
    } else {
      TAG.lastIndex = lt;
      const m = TAG.exec(text);
      if (!m) throw new SvgRefusal('NOT WELL-FORMED SVG');
      const attrs = {};
      for (const a of m[2].matchAll(ATTR)) attrs[localName(a[1])] = a[2] ?? a[3];
      // Read no further than a drawing could go: the markup alone is too much already.
      if (++count > SVG_MAX_ELEMENTS) throw new SvgRefusal(TOO_COMPLEX);
      const node = { name: localName(m[1]), attrs, children: [], text: '' };
      top.children.push(node);
      if (!m[3]) stack.push(node);
      if (stack.length > SVG_MAX_DEPTH) throw new SvgRefusal(`SVG NESTED TOO DEEPLY (AT MOST ${SVG_MAX_DEPTH} LEVELS)`);
      end = TAG.lastIndex;
    }
    if (end < 0) throw new SvgRefusal('NOT WELL-FORMED SVG');
    at = end;
  }
  if (stack.length !== 1) throw new SvgRefusal('NOT WELL-FORMED SVG');
  return root;
}

/** The largest number in an attribute's value (a list such as "3 5" counts by its largest). */
const largest = (value) => Math.max(0, ...String(value ?? '').split(/[\s,]+/).map(Number).filter(Number.isFinite));

/** How many drawn pixels one unit of the drawing is at most: the root's viewBox against the size it is drawn at. */
function pixelsPerUnit(svg) {
  const box = String(svg.attrs.viewbox || '').split(/[\s,]+/).map(Number);
  const side = box.length === 4 && box[2] > 0 && box[3] > 0 ? Math.min(box[2], box[3]) : 0;
  return side ? Math.max(1, WORKING_MAX_SIDE / side) : 1;
}

/**
 * The cost of drawing an SVG: elements drawn and filter primitives run, each reference counted
 * as the subtree it repeats.
 * @param {string} text the SVG's markup
 * @returns {{elements: number, filters: number}}
 * @throws {SvgRefusal} with the reason, in the readout's words, when it costs too much
 */
export function svgCost(text) {
  const doc = parse(text);
  const svg = doc.children.find((n) => n.name === 'svg');
  if (!svg) throw new SvgRefusal('NOT AN SVG');
  const scale = pixelsPerUnit(svg);
  const byId = new Map();
  const walk = (node) => {
    if (node.attrs.id !== undefined && !byId.has(node.attrs.id)) byId.set(node.attrs.id, node);
    const costly = COSTLY[node.name];
    if (costly) {
      const value = largest(node.attrs[costly.attr]) * (costly.length ? scale : 1);
      if (value > costly.max) throw new SvgRefusal(`SVG FILTER TOO HEAVY (${costly.what} ${grouped(value)}, AT MOST ${costly.max})`);
    }
    node.children.forEach(walk);
  };
  walk(doc);

  // Each subtree's cost once, references followed; a reference back into itself never ends.
  const memo = new Map();
  const cost = (node) => {
    const known = memo.get(node);
    if (known === null) throw new SvgRefusal('SVG REFERS TO ITSELF');
    if (known) return known;
    memo.set(node, null);
    let elements = 1;
    let filters = node.name.startsWith('fe') && !NOT_PRIMITIVES.test(node.name) ? 1 : 0;
    const refs = [];
    const href = node.attrs.href;
    if (node.name === 'use' && href && href.startsWith('#')) refs.push(href.slice(1));
    for (const [name, value] of Object.entries(node.attrs)) {
      if (name === 'href' || name === 'id') continue;
      for (const r of value.matchAll(REFS)) refs.push(r[1]);
      if (name === 'style' || name === 'filter') filters += (value.match(CSS_FILTER_FUNCTIONS) || []).length;
    }
    if (node.name === 'style') filters += (node.text.match(CSS_FILTER_FUNCTIONS) || []).length;
    for (const id of refs) {
      const target = byId.get(id);
      if (!target) continue;
      const c = cost(target);
      elements += c.elements;
      filters += c.filters;
    }
    for (const child of node.children) {
      const c = cost(child);
      elements += c.elements;
      // A filter runs only where it is applied: through a reference, counted above.
      if (child.name !== 'filter') filters += c.filters;
    }
    const result = { elements, filters };
    memo.set(node, result);
    return result;
  };
  const { elements, filters } = cost(svg);
  if (elements > SVG_MAX_ELEMENTS) throw new SvgRefusal(TOO_COMPLEX);
  if (filters > SVG_MAX_FILTER_PRIMITIVES) throw new SvgRefusal(`SVG FILTERS TOO HEAVY (${grouped(filters)} PRIMITIVES, AT MOST ${SVG_MAX_FILTER_PRIMITIVES})`);
  return { elements, filters };
}

/** The refusal of an SVG `bytes` long, before reading it; null when it may be read. */
export function svgSizeRefusal(bytes) {
  return bytes > SVG_MAX_BYTES ? `SVG TOO LARGE (${megabytes(bytes)}, AT MOST ${megabytes(SVG_MAX_BYTES)})` : null;
}

/**
 * The SVG's bytes as text, in the encoding its byte order mark names (UTF-8 without one), and
 * with any encoding its XML declaration names taken out: the text is drawn again as UTF-8.
 */
export function svgText(bytes) {
  const b = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const encoding = b[0] === 0xff && b[1] === 0xfe ? 'utf-16le' : b[0] === 0xfe && b[1] === 0xff ? 'utf-16be' : 'utf-8';
  const text = new TextDecoder(encoding).decode(b);
  return text.replace(/^(\s*<\?xml[^?]*?)\s+encoding\s*=\s*(?:"[^"]*"|'[^']*')/, '$1');
}

/**
 * The SVG's text made to be `width` × `height` of its own: engines draw some of an SVG (WebKit
 * its filters) at the picture's own size whatever size it is drawn at, so a drawing is only as
 * cheap as its own size. Without a viewBox of its own it is given one of its former size (`from`),
 * so that its content scales with it.
 * @param {string} text markup that svgCost() has passed
 */
export function svgAtSize(text, width, height, from) {
  const start = text.search(/<(?:[\w.-]+:)?svg[\s>/]/);
  TAG.lastIndex = start;
  const m = start >= 0 && TAG.exec(text);
  if (!m) return text;
  const kept = [...m[2].matchAll(ATTR)].filter((a) => !/^(?:width|height)$/i.test(a[1])).map((a) => a[0]);
  if (!kept.some((a) => /^viewBox\s*=/i.test(a))) kept.push(`viewBox="0 0 ${from.width} ${from.height}"`);
  const tag = `<${m[1]} ${kept.join(' ')} width="${width}" height="${height}"${m[3] ? '/' : ''}>`;
  return text.slice(0, start) + tag + text.slice(TAG.lastIndex);
}
