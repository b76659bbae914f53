import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { svgAtSize, svgCost, svgSizeRefusal, svgText, SvgRefusal, SVG_MAX_ELEMENTS, SVG_MAX_BYTES } from './svg-guard.js';

const svg = (body, attrs = 'width="64" height="64"') => `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" ${attrs}>${body}</svg>`;

/** The classic entity expansion: ten levels of ten references each. */
const laughs = () => {
  const lines = ['<!ENTITY lol "lol">'];
  for (let i = 1; i <= 9; i++) lines.push(`<!ENTITY lol${i} "${`&lol${i === 1 ? '' : i - 1};`.repeat(10)}">`);
  return `<?xml version="1.0"?>\n<!DOCTYPE svg [\n${lines.join('\n')}\n]>\n${svg('<text y="20">&lol9;</text>')}`;
};

/** <use> ten deep, each level drawing the one below ten times. */
const useChain = (levels, fan) => {
  let defs = '<rect id="l0" width="1" height="1"/>';
  for (let i = 1; i <= levels; i++) defs += `<g id="l${i}">${`<use href="#l${i - 1}"/>`.repeat(fan)}</g>`;
  return svg(`<defs>${defs}</defs><use xlink:href="#l${levels}"/>`);
};

describe('what an SVG may cost', () => {
  const allowed = [
    ['a plain drawing', svg('<rect width="10" height="10" fill="red"/><circle cx="5" cy="5" r="3"/>'), { elements: 3, filters: 0 }],
    ['an external DOCTYPE, comments, CDATA and a processing instruction',
      `<?xml version="1.0" encoding="UTF-8"?><!-- made by hand --><!DOCTYPE svg PUBLIC "-//W3C//DTD SVG 1.1//EN" "http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd">${svg('<style><![CDATA[ rect > a { fill: red } ]]></style><rect width="2" height="2" title="a > b"/>')}`, { elements: 3, filters: 0 }],
    ['a reused symbol counts each time it is drawn', svg('<defs><g id="s"><rect/><rect/></g></defs><use href="#s"/><use href="#s"/>'), { elements: 13, filters: 0 }],
    ['one soft shadow', svg('<filter id="f"><feGaussianBlur stdDeviation="4"/><feOffset dx="2"/><feMerge><feMergeNode/><feMergeNode in="SourceGraphic"/></feMerge></filter><rect filter="url(#f)"/>'), { elements: 14, filters: 3 }],
    ['a small morphology in a large viewBox', svg('<filter id="m"><feMorphology radius="20"/></filter><rect filter="url(#m)"/>', 'viewBox="0 0 4000 4000"'), { elements: 6, filters: 1 }],
  ];
  for (const [what, text, expected] of allowed) {
    test(`drawn: ${what}`, () => assert.deepEqual(svgCost(text), expected));
  }

  const refused = [
    ['entity declarations (billion laughs)', laughs(), 'SVG DECLARES ENTITIES'],
    ['an internal subset even without entities', `<!DOCTYPE svg [ ]>${svg('')}`, 'SVG DECLARES ENTITIES'],
    ['a stray entity declaration', `<!ENTITY x "y">${svg('')}`, 'SVG DECLARES ENTITIES'],
    ['more elements than drawn at the most', svg('<g/>'.repeat(SVG_MAX_ELEMENTS)), 'SVG TOO COMPLEX (MORE THAN 10,000 ELEMENTS)'],
    ['<use> repeating subtrees ten to the tenth', useChain(10, 10), 'SVG TOO COMPLEX (MORE THAN 10,000 ELEMENTS)'],
    ['url(#…) references count like <use>', svg(`<defs><pattern id="p">${'<rect/>'.repeat(200)}</pattern></defs>${'<rect fill="url(#p)"/>'.repeat(60)}`), /^SVG TOO COMPLEX/],
    ['a filter applied to many elements', svg(`<filter id="f"><feGaussianBlur stdDeviation="9"/></filter>${'<rect filter="url(#f)"/>'.repeat(20)}`), 'SVG FILTERS TOO HEAVY (20 PRIMITIVES, AT MOST 16)'],
    ['a long chain of primitives', svg(`<filter id="f">${'<feGaussianBlur stdDeviation="50"/>'.repeat(40)}</filter><rect filter="url(#f)"/>`), /^SVG FILTERS TOO HEAVY \(40 PRIMITIVES/],
    ['CSS filter functions in styles', svg(`<style>${'g { filter: blur(30px) } '.repeat(17)}</style>`), /^SVG FILTERS TOO HEAVY \(17 PRIMITIVES/],
    ['a morphology radius over its limit', svg('<filter id="m"><feMorphology radius="800 2"/></filter><rect filter="url(#m)"/>'), 'SVG FILTER TOO HEAVY (MORPHOLOGY RADIUS 800, AT MOST 24)'],
    ['a small radius drawn large through a tiny viewBox', svg('<filter id="m"><feMorphology radius="1"/></filter><rect filter="url(#m)"/>', 'viewBox="0 0 10 10"'), 'SVG FILTER TOO HEAVY (MORPHOLOGY RADIUS 192, AT MOST 24)'],
    ['a large convolution kernel', svg('<filter id="c"><feConvolveMatrix order="64" kernelMatrix="1"/></filter>'), 'SVG FILTER TOO HEAVY (CONVOLUTION ORDER 64, AT MOST 9)'],
    ['turbulence of many octaves', svg('<filter id="t"><feTurbulence baseFrequency="0.01" numOctaves="1000"/></filter>'), 'SVG FILTER TOO HEAVY (TURBULENCE OCTAVES 1,000, AT MOST 10)'],
    ['a reference to itself', svg('<g id="a"><use href="#a"/></g>'), 'SVG REFERS TO ITSELF'],
    ['elements nested without end', svg('<g>'.repeat(300) + '</g>'.repeat(300)), 'SVG NESTED TOO DEEPLY (AT MOST 256 LEVELS)'],
    ['markup that is not well-formed', svg('<rect width=10>'), 'NOT WELL-FORMED SVG'],
    ['an unclosed element', '<svg xmlns="http://www.w3.org/2000/svg"><g>', 'NOT WELL-FORMED SVG'],
    ['a document without an <svg>', '<html xmlns="http://www.w3.org/1999/xhtml"/>', 'NOT AN SVG'],
  ];
  for (const [what, text, reason] of refused) {
    test(`refused: ${what}`, () => {
      assert.throws(() => svgCost(text), (err) => err instanceof SvgRefusal && (typeof reason === 'string' ? err.message === reason : reason.test(err.message)));
    });
  }

  test('judging is quick at the largest size read: the markup is read no further than a drawing could go', () => {
    const started = performance.now();
    for (const text of [laughs(), useChain(12, 10), svg('<g/>'.repeat(SVG_MAX_BYTES / 4))]) assert.throws(() => svgCost(text), SvgRefusal);
    assert.ok(performance.now() - started < 250, `${performance.now() - started} ms`);
  });
});

describe('the SVG text drawn', () => {
  test('size: refused over the limit, before reading', () => {
    assert.equal(svgSizeRefusal(SVG_MAX_BYTES), null);
    assert.equal(svgSizeRefusal(18 << 20), 'SVG TOO LARGE (18 MB, AT MOST 2.0 MB)');
  });
  test('made a given size of its own, content scaled with it', () => {
    const cases = [
      ['<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" width="800" height="600"><rect/></svg>',
        '<?xml version="1.0"?><svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 800 600" width="200" height="150"><rect/></svg>'],
      ['<svg:svg xmlns:svg="http://www.w3.org/2000/svg" viewBox="0 0 10 10" height=\'5cm\' preserveAspectRatio="none"/>',
        '<svg:svg xmlns:svg="http://www.w3.org/2000/svg" viewBox="0 0 10 10" preserveAspectRatio="none" width="200" height="150"/>'],
    ];
    for (const [text, expected] of cases) assert.equal(svgAtSize(text, 200, 150, { width: 800, height: 600 }), expected);
  });
  test('UTF-16 by its byte order mark, the declared encoding taken out', () => {
    const text = '<?xml version="1.0" encoding="UTF-16"?><svg/>';
    const le = Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(text, 'utf16le')]);
    assert.equal(svgText(le), '<?xml version="1.0"?><svg/>');
    assert.equal(svgText(Buffer.from('<svg>é</svg>')), '<svg>é</svg>');
  });
});
