// How the built page starts in real Chromium: the gate takes typing without waiting for the web
// font's service, and what the page carries after its main script (the packed libraries, the
// media) reaches its place once the gate stands.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { launchBrowser, PAGE_URL, ROOT, pageReady } from './lib/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function open({ onStylesheet } = {}) {
  const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
  await context.route(/^https?:\/\//, (route) => {
    if (onStylesheet && route.request().url().includes('/css2?')) return onStylesheet(route);
    return route.abort();
  });
  const page = await context.newPage();
  page.setDefaultTimeout(90000);
  // The host lane's pages collect their own errors.
  if (browser.engine !== 'host') {
    page.errors = [];
    page.on('pageerror', (err) => page.errors.push(err));
  }
  return { page, context };
}

/**
 * A page whose web-font stylesheet is held until `release()` and then answered with `css`.
 * Chromium holds the page's own request. The host lane cannot intercept requests, so there the
 * link is pointed, as the parser inserts it, at a local server that holds the same path. The
 * address the page itself asked for is kept in `window.__webFont.href`.
 */
async function withHeldStylesheet(css) {
  let release;
  const heldBack = new Promise((resolve) => { release = resolve; });
  const host = browser.engine === 'host';
  let server = null;
  let base = null;
  if (host) {
    server = createServer((req, res) => heldBack.then(() => {
      res.writeHead(200, { 'content-type': 'text/css' });
      res.end(css);
    }));
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    base = `http://127.0.0.1:${server.address().port}`;
  }
  const { page, context } = await open({
    onStylesheet: (route) => heldBack.then(() => route.fulfill({ contentType: 'text/css', body: css })),
  });
  await context.addInitScript((to) => {
    window.__webFont = {};
    new MutationObserver((_, observer) => {
      const link = document.querySelector('link[data-web-font]');
      if (!link) return;
      observer.disconnect();
      window.__webFont.href = link.href;
      if (to) {
        const asked = new URL(link.href);
        link.href = `${to}${asked.pathname}${asked.search}`;
      }
    }).observe(document, { childList: true, subtree: true });
  }, base);
  return {
    page, release,
    close: async () => {
      release();
      await context.close();
      if (server) { server.closeAllConnections(); await new Promise((resolve) => server.close(resolve)); }
    },
  };
}

const FONT_HREF = /^https:\/\/fonts\.googleapis\.com\/css2\?family=JetBrains\+Mono:wght@400;500;700;800&display=swap$/;
const fontLink = (page) => page.evaluate(() => ({
  media: document.querySelector('link[data-web-font]').media,
  probe: getComputedStyle(document.documentElement).getPropertyValue('--web-font-probe').trim(),
  ...window.__webFont,
}));

test('the gate takes typing while the web font is still on its way, and the font applies when it comes', async () => {
  const { page, release, close } = await withHeldStylesheet(':root { --web-font-probe: 1; }');
  try {
    await page.goto(PAGE_URL, { waitUntil: 'commit' });
    // The font's stylesheet has not been answered: the deck must already take keys.
    await page.waitForFunction(() => document.getElementById('divura')?.classList.contains('focused'), null, { timeout: 120000 });
    await page.keyboard.type('abc');
    await page.waitForFunction(() => document.getElementById('sysTyped').textContent === 'abc');
    const before = await fontLink(page);
    assert.equal(before.media, 'print', 'not applied before it has arrived');
    assert.match(before.href, FONT_HREF);
    release();
    await page.waitForFunction(() => document.querySelector('link[data-web-font]').media === 'all');
    assert.equal((await fontLink(page)).probe, '1');
    assert.deepEqual(page.errors, []);
  } finally {
    await close();
  }
});

test('after the gate, every medium is in its elements, every library has run, and no carrier is left', async () => {
  const { page, context } = await open();
  try {
    await page.goto(PAGE_URL);
    await pageReady(page);
    const state = await page.evaluate(() => ({
      media: [...document.querySelectorAll('[data-media]')].map((el) => [el.dataset.media, el.tagName, (el.getAttribute('src') || '').split(',')[0] + ',']),
      carriers: document.querySelectorAll('template[data-medium], template[data-lib]').length,
      libs: [...document.querySelectorAll('script[data-lib]')].map((el) => el.dataset.lib),
      three: typeof window.THREE?.WebGLRenderer,
      fonts: typeof window.THREE?.FontLoader,
      fflate: typeof window.fflate?.unzlibSync,
      newChapter: document.getElementById('sfxNewChapter').getAttribute('src'),
    }));
    assert.deepEqual(state.media.sort(), [
      ['asa.png', 'IMG', 'data:image/png;base64,'],
      ['logo.gif', 'IMG', 'data:image/gif;base64,'],
      ...Array(4).fill(['rocker-off.png', 'IMG', 'data:image/png;base64,']),
      ...Array(4).fill(['rocker-on.png', 'IMG', 'data:image/png;base64,']),
      ['startup.mp3', 'AUDIO', 'data:audio/mpeg;base64,'],
    ].sort());
    assert.equal(state.carriers, 0);
    // The sound read from beside the page is asked for after the gate too: an element with a
    // source as the page is parsed has the engine set up a media pipeline before the first script.
    assert.equal(state.newChapter, 'sounds/newchapter.mp3');
    assert.doesNotMatch(readFileSync(path.join(ROOT, 'dist/index.html'), 'utf8'), /<(audio|video|img)\b[^>]*\ssrc=/);
    assert.deepEqual(state.libs, ['fflate 0.6.9', 'ink runtime', 'main', 'three.js r128', 'FontLoader r133', 'TextGeometry r133',
      'typeface table', 'GLTFLoader r128', 'OBJLoader r128', 'FBXLoader r128', 'GIF encoder']);
    assert.deepEqual([state.three, state.fonts, state.fflate], ['function', 'function', 'function']);
    // The pictures decode as what they are.
    const sizes = await page.evaluate(() => Promise.all([...document.querySelectorAll('img[data-media]')].map(async (img) => {
      await img.decode();
      return `${img.dataset.media} ${img.naturalWidth}×${img.naturalHeight}`;
    })));
    assert.ok(sizes.includes('logo.gif 540×540') && sizes.includes('asa.png 1000×1000'), sizes.join(', '));
    assert.deepEqual(page.errors, []);
  } finally {
    await context.close();
  }
});

test('the page is hidden only until its main script has run, and shows even if that script fails', async () => {
  const { page, context } = await open();
  try {
    for (const fails of [false, true]) {
      // The same page whose main script fails as it starts: its first look-up of an element throws.
      if (fails) {
        await context.addInitScript(() => {
          const proto = Document.prototype;
          const real = { getElementById: proto.getElementById, querySelector: proto.querySelector, querySelectorAll: proto.querySelectorAll };
          for (const name of Object.keys(real)) {
            proto[name] = function (...args) {
              if (document.currentScript?.dataset.lib === 'main') {
                Object.assign(proto, real);
                throw new Error('main failed');
              }
              return real[name].apply(this, args);
            };
          }
        });
      }
      page.errors = [];
      await page.goto(PAGE_URL);
      const state = await page.evaluate(() => ({
        body: getComputedStyle(document.body).visibility,
        veil: Boolean(document.getElementById('startVeil')),
        gate: getComputedStyle(document.getElementById('gateLayer')).visibility,
      }));
      assert.deepEqual(state, { body: 'visible', veil: false, gate: 'visible' }, fails ? 'main fails' : 'main runs');
      assert.deepEqual(page.errors.map((e) => e.message), fails ? ['main failed'] : []);
    }
  } finally {
    await context.close();
  }
});
