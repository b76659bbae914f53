// The console frame: geometry from the viewport alone, the glass that never takes
// the pointer, the appliance rules (nothing selectable but typed text) and the caret.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage as openBehaviourPage, hideGate, ENGINE, PAGE_URL, FULL_GLASS } from './lib/browser.mjs';

// The frame's own tests look at the full glass.
const openPage = (browser, options = {}) => openBehaviourPage(browser, { glass: FULL_GLASS, ...options });

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const near = (actual, expected, what) =>
  assert.ok(Math.abs(actual - expected) < 0.05, `${what}: ${actual} ≠ ${expected}`);

async function measure(page) {
  return page.evaluate(() => {
    const r = (sel) => { const b = document.querySelector(sel).getBoundingClientRect(); return { x: b.x, y: b.y, w: b.width, h: b.height }; };
    return { crt: r('#terminal'), divura: r('#divura'), deck: r('.deck') };
  });
}

// [viewport, --term-w]: width-bound below 116:70, height-bound (116vh) above. Largest first: in
// the host the screen is the size the page opens at, and the window only shrinks within it.
const GEOMETRY = [
  [[3440, 1440], 1670.4],
  [[1920, 1200], 1344],
  [[1600, 900], 1044],
  [[1280, 720], 835.2],
  [[1024, 768], 716.8],
];
// The host's window keeps to at least this size (host/core/config.cpp): a smaller view is a
// screen that small, the page fullscreen on it.
const HOST_WINDOW_MIN = { width: 1280, height: 720 };

test('the console is sized from the viewport alone, script or not', async () => {
  // Without JavaScript in Chromium: the sizing is declarative. The host's page cannot run
  // without its script (the driver reaches it through script); there the sizes are the same
  // with the page's script running, in a window made smaller as the user would, or fullscreen.
  let page, screen;
  const open = async (viewport) => {
    await page?.context().close();
    const context = await browser.newContext({ javaScriptEnabled: ENGINE === 'host', viewport });
    await context.route(/^https?:\/\//, (route) => route.abort());
    page = await context.newPage();
    await page.goto(PAGE_URL);
    screen = viewport;
  };
  for (const [[width, height], termW] of GEOMETRY) {
    const windowFits = page && width <= screen.width && height <= screen.height
      && (ENGINE !== 'host' || (width >= HOST_WINDOW_MIN.width && height >= HOST_WINDOW_MIN.height));
    if (windowFits) await page.setViewportSize({ width, height });
    else await open({ width, height });
    const { crt, divura, deck } = await measure(page);
    const tag = `${width}×${height}`;
    near(crt.w, termW, `${tag} CRT width`);
    near(crt.h, 0.75 * termW, `${tag} CRT height`);
    near(divura.w, 0.3 * termW, `${tag} DIVURA width`);
    near(divura.h, 0.75 * termW, `${tag} DIVURA height`);
    near(deck.w, 1.3 * termW + 14, `${tag} console width`);
    near(deck.x, (width - deck.w) / 2, `${tag} console centred horizontally`);
    near(crt.y, (height - crt.h) / 2, `${tag} console centred vertically`);
    assert.ok(divura.x < crt.x, `${tag}: DIVURA stands left of the CRT`);
    near(crt.x - (divura.x + divura.w), 14, `${tag} gap between the units`);
  }
  await page.context().close();
});

test('1600 × 900 leaves 114.4px of black at each side and 58.5px above and below', async () => {
  const page = await openPage(browser, { width: 1600, height: 900 });
  const { crt, deck } = await measure(page);
  near(deck.x, 114.4, 'left margin');
  near(1600 - deck.x - deck.w, 114.4, 'right margin');
  near(crt.y, 58.5, 'top margin');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the six glass layers stand in order on both units and let the pointer through', async () => {
  const page = await openPage(browser);
  const layers = await page.evaluate(() => ['#divura', '#terminal'].map((unit) =>
    Array.from(document.querySelector(unit).children)
      .filter((el) => /frame-edge|bloom|scanlines|vignette|glass-tint/.test(el.className))
      .map((el) => { const s = getComputedStyle(el); return [el.className, s.zIndex, s.mixBlendMode, s.opacity, s.pointerEvents, s.position]; })));
  const expected = [
    ['frame-edge', '65', 'normal', '1'],
    ['bloom', '70', 'screen', '0.55'],
    ['bloom2', '71', 'screen', '0.22'],
    ['scanlines', '72', 'normal', '1'],
    ['vignette', '73', 'normal', '1'],
    ['glass-tint', '74', 'overlay', '0.08'],
  ].map((row) => [...row, 'none', 'absolute']);
  assert.deepEqual(layers, [expected, expected]);
  await page.close();
});

test('a click anywhere on either unit reaches the control beneath the glass', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  // A button filling each unit's content, so every sampled point lies over it and under the glass.
  await page.evaluate(() => {
    window.hits = [];
    for (const sel of ['.sysdeck-inner', '.terminal-inner']) {
      const b = document.createElement('button');
      b.style.cssText = 'position:absolute;inset:0;z-index:5;width:100%;height:100%';
      b.addEventListener('click', () => window.hits.push(sel));
      document.querySelector(sel).append(b);
    }
  });
  for (const sel of ['#divura', '#terminal']) {
    const box = await page.locator(sel).boundingBox();
    for (const [fx, fy] of [[0.02, 0.02], [0.5, 0.5], [0.97, 0.97], [0.5, 0.01]]) {
      await page.mouse.click(box.x + box.width * fx, box.y + box.height * fy);
    }
  }
  const hits = await page.evaluate(() => window.hits);
  assert.deepEqual(hits, [...Array(4).fill('.sysdeck-inner'), ...Array(4).fill('.terminal-inner')]);
  await page.close();
});

test('dragging across text selects nothing, while text in an input is selectable', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  await page.evaluate(() => {
    const p = document.createElement('div');
    p.id = 'prose';
    p.textContent = 'PHOSPHOR LOG LINE THAT SHOULD NEVER BE SELECTED';
    const input = document.createElement('input');
    input.type = 'text';
    input.id = 'field';
    input.value = 'editable text';
    document.querySelector('.modpage[data-mod="red3o"]').prepend(p, input);
  });
  const prose = await page.locator('#prose').boundingBox();
  await page.mouse.move(prose.x + 2, prose.y + prose.height / 2);
  await page.mouse.down();
  await page.mouse.move(prose.x + prose.width - 2, prose.y + prose.height / 2, { steps: 8 });
  await page.mouse.up();
  assert.equal(await page.evaluate(() => window.getSelection().toString()), '');

  await page.locator('#field').click({ clickCount: 3 });
  const selected = await page.evaluate(() => { const f = document.getElementById('field'); return f.value.slice(f.selectionStart, f.selectionEnd); });
  assert.equal(selected, 'editable text');
  await page.close();
});

test('the caret shows for 0.4s and hides for 0.4s, without fading', async () => {
  const page = await openPage(browser);
  const samples = await page.evaluate(() => {
    const c = document.createElement('span');
    c.className = 'cursor';
    document.querySelector('.terminal-inner').append(c);
    const [anim] = c.getAnimations();
    anim.pause();
    return [0, 100, 399, 401, 600, 799, 801].map((t) => { anim.currentTime = t; return Number(getComputedStyle(c).opacity); });
  });
  assert.deepEqual(samples, [1, 1, 1, 0, 0, 0, 1]);
  await page.close();
});

// At the live glass levels the thump carries its colour fringing (a filter); at the static ones,
// drawn in software, only its shiver (a transform). Either way it plays once and ends at rest.
const DEGAUSS_CASES = [
  { glass: FULL_GLASS, name: 'degauss' },
  { glass: 2, name: 'degauss-shiver' },
];
for (const { glass, name } of DEGAUSS_CASES) {
  test(`the degauss plays once and the CRT ends at rest (glass level ${glass})`, async () => {
    const page = await openPage(browser, { glass });
    const result = await page.evaluate(async (animationName) => {
      const crt = document.getElementById('terminal');
      const resting = getComputedStyle(crt).filter;
      window.QUILL.playDegauss();
      const [anim] = crt.getAnimations().filter((a) => a.animationName === animationName);
      anim.pause();
      anim.currentTime = 0.06 * 1150;
      const peak = { filter: getComputedStyle(crt).filter, transform: getComputedStyle(crt).transform };
      anim.play();
      await anim.finished;
      // The page takes the class off on the animation's end event, which follows `finished`.
      while (crt.classList.contains('degauss')) await new Promise((r) => requestAnimationFrame(r));
      return { resting, peak, after: getComputedStyle(crt).filter, still: crt.classList.contains('degauss') };
    }, name);
    if (name === 'degauss') {
      assert.equal(result.resting, 'blur(0.35px) contrast(1.12) brightness(1.02)');
      assert.match(result.peak.filter, /blur\(2\.4px\) contrast\(1\.55\) brightness\(1\.55\) saturate\(3\) hue-rotate\(14deg\)/);
    } else {
      assert.equal(result.peak.filter, result.resting);
    }
    assert.notEqual(result.peak.transform, 'none');
    assert.equal(result.after, result.resting);
    assert.equal(result.still, false);
    await page.close();
  });
}
