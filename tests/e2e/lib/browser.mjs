// Opens the built page in one of two engines: Debian's Chromium through playwright-core (ENGINE
// unset or `chromium`), or the real host, WebKitGTK with the host's bridge and policies, through
// WebKitWebDriver (ENGINE=host). One browser per test file; each page gets its own context (in
// the host its own process and home folder), so storage never leaks between tests.
import { chromium } from 'playwright-core';
import { launchHostBrowser } from './host-engine.mjs';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../..');
export const PAGE_URL = pathToFileURL(path.join(ROOT, 'dist/index.html')).href;

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
  // WebGL through SwiftShader, since the machines running the tests have no GPU.
  '--use-gl=angle', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
  '--autoplay-policy=no-user-gesture-required',
];

/** The engine this run tests: `chromium` or `host`. */
export const ENGINE = process.env.ENGINE || 'chromium';
if (!['chromium', 'host'].includes(ENGINE)) throw new Error(`ENGINE must be chromium or host, not ${ENGINE}`);

/**
 * For `test(name, { skip: notIn({ host: 'why' }) }, fn)`: the reason this test cannot run in
 * the engine of this run, or false. Every reason is listed in the README.
 */
export function notIn(reasons) {
  return reasons[ENGINE] || false;
}

export async function launchBrowser() {
  if (!existsSync(path.join(ROOT, 'dist/index.html'))) throw new Error('dist/index.html is missing: run `make page` first');
  if (ENGINE === 'host') return launchHostBrowser(ROOT);
  return chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args: CHROMIUM_ARGS });
}

/**
 * The glass level a test holds unless it asks for another. Behaviour tests hold the static glass
 * (MINIMAL): the live blooms cost a software-rendered page most of its frames (Chromium here:
 * about 4 frames a second at the full glass, 45 at MINIMAL), and every click and wait is paid in
 * frames. Tests of the look hold the full glass (`glass: FULL_GLASS`); a held level also keeps a
 * slow machine from stepping it part way through a test.
 */
export const BEHAVIOUR_GLASS = 3;
export const FULL_GLASS = 0;

/**
 * Opens dist/index.html at the given viewport. The web font is refused at once (the tests run
 * offline), so the page shows in its fallback monospace face as it would without a network.
 * Collects page errors in `page.errors`.
 */
export async function openPage(browser, { width = 1600, height = 900, url = PAGE_URL, permissions = [], glass = BEHAVIOUR_GLASS } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, permissions });
  await context.route(/^https?:\/\//, (route) => route.abort());
  const page = await context.newPage();
  if (browser.engine === 'host') {
    if (url !== PAGE_URL && url !== 'about:blank') throw new Error(`the host serves only its own page, not ${url}`);
    if (url === PAGE_URL) {
      await page.goto(url);
      await pageReady(page, { glass });
    }
    return page;
  }
  // The page carries several MB of libraries and media; on a machine shared by many jobs its
  // first load can take well over the default 30 s.
  page.setDefaultNavigationTimeout(120000);
  // Likewise a click waits for the page to take it: frames of seconds are possible there.
  page.setDefaultTimeout(90000);
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(err));
  await page.goto(url);
  // The page finishes setting up after its first frame; its diagnostics handle marks the end.
  if (url === PAGE_URL) await pageReady(page, { glass });
  return page;
}

/** Waits until the page has finished setting up (after a goto or reload of the built page), and holds the glass at `glass`. */
export async function pageReady(page, { glass = BEHAVIOUR_GLASS } = {}) {
  await page.waitForFunction(() => window.QUILL, null, { timeout: 120000 });
  await page.evaluate((level) => window.QUILL.glass.set(level, { hold: true }), glass);
}

/** Takes the gate off the CRT so tests can reach the module pages beneath it. */
export async function hideGate(page) {
  await page.evaluate(() => document.getElementById('gateLayer')?.classList.add('hidden'));
}
