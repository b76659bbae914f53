// The console holds still and stays in its own look while jobs come and go: a render, a save,
// a load, an extraction or a copy moves no control on its page; every feedback text fits its
// button on one line at the smallest window; no native tooltip shows anywhere; and the text
// keeps its character grid in whatever monospace face the machine has.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import pngjs from 'pngjs';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';

const { PNG } = pngjs;
let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const SLOW = 180000;

async function freshPage({ width = 1600, height = 900 } = {}) {
  const page = await openPage(browser, { width, height, permissions: ['clipboard-read', 'clipboard-write'] });
  page.setDefaultTimeout(SLOW);
  await hideGate(page);
  await page.waitForFunction(() => window.QUILL && window.QUILL.red3o && window.QUILL.vazaz);
  return page;
}

/** Waits until the boxes of a module page have slid into place. */
const boxesAtRest = (page, mod) => page.waitForFunction((m) => [...document.querySelectorAll(`.modpage[data-mod="${m}"] .box`)]
    .every((b) => b.classList.contains('revealed') && b.getAnimations().every((a) => a.playState === 'finished')), mod);

/** Brings up a module page once its boxes are at rest. */
async function showPage(page, mod) {
  await page.evaluate((m) => window.QUILL.sidebar.showModule(m, { sequence: false }), mod);
  await boxesAtRest(page, mod);
}

/** Every shown control of a module page and its box in viewport pixels, rounded to 1/10 px. */
const controlBoxes = (page, mod) => page.evaluate((m) => {
  const root = document.querySelector(`.modpage[data-mod="${m}"]`);
  const out = {};
  root.querySelectorAll('button, input, .qmsel, label, .readout, .box').forEach((el, i) => {
    if (!el.getClientRects().length) return;
    const r = window.QUILL.geometry.viewportRect(el);
    out[`${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''} (${i})`] = [r.x, r.y, r.width, r.height].map((v) => Math.round(v * 10) / 10);
  });
  return out;
}, mod);

/** The keys whose boxes differ between two snapshots, with both boxes. */
function moved(before, after) {
  return Object.keys(before).filter((k) => JSON.stringify(before[k]) !== JSON.stringify(after[k]))
    .map((k) => `${k}: ${JSON.stringify(before[k])} → ${JSON.stringify(after[k])}`);
}

function pngFile(name, width, height, pixel) {
  const img = new PNG({ width, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) img.data.set([...pixel(x, y), 255], (y * width + x) * 4);
  }
  return { name, mimeType: 'image/png', buffer: PNG.sync.write(img) };
}
// Three bands of colour: EXTRACT has a palette to show and ASCII has something to draw.
const BANDS = pngFile('bands.png', 96, 54, (x) => (x < 32 ? [200, 30, 30] : x < 64 ? [30, 200, 30] : [30, 30, 200]));

async function loadImage(page) {
  await page.setInputFiles('#vazazFile', BANDS);
  await page.waitForFunction(() => { const s = window.QUILL.vazaz.state(); return s.image && s.dither && s.ascii; });
}

async function renderGif(page) {
  await page.click('#renderBtn');
  await page.waitForFunction(() => {
    const img = document.querySelector('#result img.render-thumb');
    return img && img.complete && img.naturalWidth > 0;
  });
}

test('RED3O: a render, its thumbnail and saving the GIF move no control; the slot is kept from the start', async () => {
  const page = await freshPage();
  await page.evaluate(() => window.QUILL.red3o.whenSceneReady());
  await boxesAtRest(page, 'red3o');
  // The smallest GIF: the job's end is what is measured, not its length.
  await page.evaluate(() => {
    const size = document.getElementById('basesize');
    size.value = '240';
    size.dispatchEvent(new Event('change', { bubbles: true }));
  });
  const idle = await controlBoxes(page, 'red3o');
  await renderGif(page);
  assert.deepEqual(moved(idle, await controlBoxes(page, 'red3o')), [], 'when the thumbnail appears');
  await page.click('#result a.dl');
  await page.waitForFunction(() => /^(SAVED|ERROR)/.test(document.getElementById('gifReadout').textContent));
  assert.deepEqual(moved(idle, await controlBoxes(page, 'red3o')), [], 'after the GIF is saved');
  // A second render clears the first GIF while it runs: the slot stays.
  await page.click('#renderBtn');
  await page.waitForFunction(() => !document.querySelector('#result img'));
  assert.deepEqual(moved(idle, await controlBoxes(page, 'red3o')), [], 'while the next render runs');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('VAZAZ and SETTINGS: a load, an extraction, the copies and SAVE move no control', async () => {
  const page = await freshPage();
  await showPage(page, 'impro');
  const idle = {};
  for (const view of ['dither', 'ascii', 'hex']) {
    await page.click(`.subtab[data-view="${view}"]`);
    idle[view] = await controlBoxes(page, 'impro');
  }
  await loadImage(page);
  const steps = [
    ['ascii', 'after a load', async () => {}],
    ['ascii', 'after COPY', async () => {
      await page.click('#aCopyBtn');
      await page.waitForFunction(() => /COPIED|FAILED/.test(document.getElementById('aCopyBtn').textContent));
    }],
    ['hex', 'after EXTRACT', async () => {
      await page.click('#hexGenBtn');
      await page.waitForFunction(() => document.querySelectorAll('#hexPalette .swatch').length === 3);
    }],
    ['hex', 'after copying a swatch', async () => {
      await page.click('#hexPalette .swatch');
      await page.waitForFunction(() => /^(COPIED|FAILED)$/.test(document.querySelector('#hexPalette .swatch .lbl').textContent));
    }],
  ];
  for (const [view, when, act] of steps) {
    await page.click(`.subtab[data-view="${view}"]`);
    await act();
    assert.deepEqual(moved(idle[view], await controlBoxes(page, 'impro')), [], `${view} ${when}`);
  }

  await showPage(page, 'settings');
  const before = await controlBoxes(page, 'settings');
  await page.click('#manualSaveBtn');
  await page.waitForFunction(() => /SAVED/.test(document.getElementById('saveStatusMini').textContent));
  assert.deepEqual(moved(before, await controlBoxes(page, 'settings')), [], 'settings after SAVE');
  assert.deepEqual(page.errors, []);
  await page.close();
});

/** With `refuse`, every copy of the page fails: the asynchronous clipboard refuses and so does the copy command. */
const refuseClipboard = (page, refuse) => page.evaluate((on) => {
  window.clipboardAsGiven ??= { write: navigator.clipboard.writeText, command: document.execCommand };
  navigator.clipboard.writeText = on ? () => Promise.reject(new Error('refused')) : window.clipboardAsGiven.write;
  document.execCommand = on ? () => false : window.clipboardAsGiven.command;
}, refuse);

/**
 * The box of an element and how its text lies: its height, the number of lines of its text
 * (pseudo-element text included, by the element's own line boxes) and whether the text fits
 * inside the padding.
 */
const shape = (page, selector) => page.evaluate((sel) => {
  const el = document.querySelector(sel);
  const box = window.QUILL.geometry.viewportRect(el);
  const range = document.createRange();
  range.selectNodeContents(el);
  const lines = new Set([...range.getClientRects()].filter((r) => r.width > 0).map((r) => Math.round(r.top))).size;
  // Rects of the text and of the element share one coordinate space in each engine.
  const own = el.getBoundingClientRect();
  const cs = getComputedStyle(el);
  const scale = own.width / el.offsetWidth;
  const inner = own.width - (parseFloat(cs.paddingLeft) + parseFloat(cs.paddingRight) + parseFloat(cs.borderLeftWidth) + parseFloat(cs.borderRightWidth)) * scale;
  return { text: el.textContent, height: Math.round(box.height * 10) / 10, lines, fits: range.getBoundingClientRect().width <= inner + 0.5 };
}, selector);

test('at 1280 × 720 every feedback text fits its button on one line, at the button\'s height', async () => {
  const page = await freshPage({ width: 1280, height: 720 });
  await showPage(page, 'impro');
  await loadImage(page);
  await page.click('.subtab[data-view="hex"]');
  await page.click('#hexGenBtn');
  await page.waitForFunction(() => document.querySelectorAll('#hexPalette .swatch').length === 3);
  // A colour sampled, so COPY HEX has one to copy.
  const middle = await page.evaluate(() => {
    const r = window.QUILL.geometry.viewportRect(document.getElementById('hexCanvas'));
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.click(middle.x, middle.y);
  await page.waitForFunction(() => !document.getElementById('hexCopyBtn').disabled);

  // [view, what is pressed, what shows the feedback, its text]
  const cases = [
    ['ascii', '#aCopyBtn', '#aCopyBtn', '⧉ COPIED'],
    ['hex', '#hexCopyBtn', '#hexCopyBtn', '⧉ COPIED'],
    ['hex', '#hexPalette .swatch', '#hexPalette .swatch .lbl', 'COPIED'],
    ['ascii', '#aCopyBtn', '#aCopyBtn', '✕ FAILED'],
    ['hex', '#hexCopyBtn', '#hexCopyBtn', '✕ FAILED'],
    ['hex', '#hexPalette .swatch', '#hexPalette .swatch .lbl', 'FAILED'],
  ];
  for (const [view, press, selector, text] of cases) {
    await page.click(`.subtab[data-view="${view}"]`);
    const atRest = await shape(page, selector);
    assert.equal(atRest.lines, 1, `${selector} at rest: ${JSON.stringify(atRest)}`);
    await refuseClipboard(page, /FAILED/.test(text));
    await page.click(press);
    await page.waitForFunction(([sel, t]) => document.querySelector(sel).textContent === t, [selector, text]);
    const shown = await shape(page, selector);
    assert.deepEqual({ ...shown, text }, { ...atRest, text }, `${selector} showing ${text}`);
    assert.equal(shown.lines, 1);
    assert.ok(shown.fits, `${text} fits inside ${selector}`);
    // The label comes back before the next case.
    await page.waitForFunction(([sel, t]) => document.querySelector(sel).textContent !== t, [selector, text]);
  }

  // A deck code block keeps its size while it says it was copied, and so do the lines after it.
  await page.evaluate(() => window.QUILL.deck.codeBlock('QUILLMORASA-RELEASE-7F3A-QUILLMORASA-RELEASE'));
  await page.evaluate(() => window.QUILL.deck.print('the line after the block'));
  await page.waitForFunction(() => document.querySelector('.sys-code-block'));
  const block = () => page.evaluate(() => {
    const el = document.querySelector('.sys-code-block');
    const box = (e) => { const r = window.QUILL.geometry.viewportRect(e); return [r.x, r.y, r.width, r.height].map((v) => Math.round(v * 10) / 10); };
    return { block: box(el), next: box(el.nextElementSibling) };
  });
  for (const refused of [false, true]) {
    const atRest = await block();
    await refuseClipboard(page, refused);
    await page.click('.sys-code-block');
    await page.waitForFunction(() => document.querySelector('.sys-code-block[data-feedback]'));
    assert.deepEqual(await block(), atRest, refused ? 'the code block saying the copy failed' : 'the code block saying it is copied');
    await page.waitForFunction(() => !document.querySelector('.sys-code-block[data-feedback]'));
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('no element carries a title, so no native tooltip shows: code blocks, swatches and the GIF link included', async () => {
  const page = await freshPage();
  await page.evaluate(() => window.QUILL.red3o.whenSceneReady());
  await page.evaluate(() => {
    const size = document.getElementById('basesize');
    size.value = '240';
    size.dispatchEvent(new Event('change', { bubbles: true }));
  });
  await renderGif(page);
  await page.evaluate(() => window.QUILL.deck.codeBlock('QUILLMORASA-RELEASE-7F3A'));
  await page.waitForFunction(() => document.querySelector('.sys-code-block'));
  await showPage(page, 'impro');
  await loadImage(page);
  await page.click('.subtab[data-view="hex"]');
  await page.click('#hexGenBtn');
  await page.waitForFunction(() => document.querySelectorAll('#hexPalette .swatch').length === 3);
  await page.click('#hexPalette .swatch');
  // A sampled colour lands among the captured ones.
  const middle = await page.evaluate(() => {
    const r = window.QUILL.geometry.viewportRect(document.getElementById('hexCanvas'));
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
  await page.mouse.click(middle.x, middle.y);
  await page.waitForFunction(() => document.querySelectorAll('#hexCaptured .swatch').length > 0);
  const titled = await page.evaluate(() => [...document.querySelectorAll('[title], svg title, [*|title]')]
    .map((el) => `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}.${el.className} "${el.getAttribute('title') ?? el.textContent}"`));
  assert.deepEqual(titled, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('no ligature in the page\'s text, in every face its monospace stack can land on', async () => {
  const page = await freshPage();
  // A word against its letters one by one (kerning aside): a ligature draws two or three letters
  // as one glyph, which in a monospace face takes one cell for them.
  const broken = await page.evaluate(() => {
    const WORDS = ['offline', 'file', 'fi', 'fl', 'ff', 'ffi', 'ffl', '->', '!=', 'www'];
    const FONT = ['fontFamily', 'fontSize', 'fontWeight', 'fontStyle', 'fontStretch', 'letterSpacing', 'wordSpacing',
      'fontVariantLigatures', 'fontFeatureSettings', 'fontKerning', 'textRendering', 'fontSynthesis'];
    const probe = document.createElement('span');
    probe.style.cssText = 'position:fixed;left:0;top:0;white-space:pre;visibility:hidden';
    document.body.appendChild(probe);
    const width = (t) => { probe.textContent = t; return probe.getBoundingClientRect().width; };
    // One probe per distinct text style the page uses, its own shown surfaces and hidden pages
    // alike, text fields and pseudo-elements included, taken from each element's computed font.
    const styles = new Map();
    const take = (cs, where) => {
      const font = Object.fromEntries(FONT.map((p) => [p, cs[p]]));
      const key = JSON.stringify(font);
      if (!styles.has(key)) styles.set(key, { font, where });
    };
    for (const el of document.querySelectorAll('body *')) {
      if (['SCRIPT', 'STYLE', 'CANVAS', 'IMG'].includes(el.tagName)) continue;
      const where = `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${typeof el.className === 'string' && el.className ? `.${el.className.split(' ')[0]}` : ''}`;
      take(getComputedStyle(el), where);
      for (const pseudo of ['::before', '::after']) {
        const cs = getComputedStyle(el, pseudo);
        if (cs.content && cs.content !== 'none' && cs.content !== 'normal') take(cs, where + pseudo);
      }
    }
    const stack = getComputedStyle(document.body).fontFamily;
    // The stack's own fallbacks and the monospace faces a Debian machine may give for them.
    const faces = ['ui-monospace', 'Courier New', 'monospace', 'Nimbus Mono PS', 'DejaVu Sans Mono', 'Noto Sans Mono', 'Noto Mono', 'Liberation Mono'];
    const bad = [];
    for (const { font, where } of styles.values()) {
      if (font.fontFamily !== stack) continue; // the 3D typefaces' names and the like never reach text
      for (const face of [stack, ...faces]) {
        Object.assign(probe.style, font, { fontFamily: face });
        probe.style.fontKerning = 'none';
        for (const word of WORDS) {
          const w = width(word);
          const each = [...word].map(width);
          const letters = each.reduce((sum, x) => sum + x, 0);
          // Rounding of each letter's box adds up to a fraction of a pixel; a joined pair is a letter short.
          if (Math.abs(w - letters) > Math.min(...each) / 2) bad.push(`${where} in ${face === stack ? 'the stack' : face}: "${word}" ${w.toFixed(2)} px, its letters ${letters.toFixed(2)} px`);
        }
      }
    }
    probe.remove();
    return { bad: [...new Set(bad)].slice(0, 12), styles: styles.size };
  });
  assert.ok(broken.styles > 5, `the page's text styles were found (${broken.styles})`);
  assert.deepEqual(broken.bad, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});
