#!/usr/bin/env node
// Long-running soak of the page in Chromium: many RED3O renders in a row (some stopped
// part-way with ✕), then many module switches. Prints the page's heap, DOM nodes, event
// listeners and workers at the start, after each phase and at the end, beside the start
// figures as a ratio: nothing should grow without bound, and no stopped job may leave a
// worker behind. Not a test: it prints figures and exits 0 unless the page itself fails.
//
//   SOAK_RENDERS (100)   renders in a row; every SOAK_STOP_EVERY-th (4) is stopped part-way
//   SOAK_SWITCHES (1000) module switches; every 50th waits for its whole loading sequence
//   SOAK_BASE (240)      output base size of the renders (240, 320 or 480)
import { loadavg, cpus } from 'node:os';
import { launchBrowser, openPage, hideGate } from '../../tests/e2e/lib/browser.mjs';

const RENDERS = Number(process.env.SOAK_RENDERS || 100);
const SWITCHES = Number(process.env.SOAK_SWITCHES || 1000);
const STOP_EVERY = Number(process.env.SOAK_STOP_EVERY || 4);
const BASE = String(process.env.SOAK_BASE || 240);

const browser = await launchBrowser();
const page = await openPage(browser, { width: 1600, height: 900 });
page.setDefaultTimeout(600000);
const cdp = await page.context().newCDPSession(page);
await cdp.send('Performance.enable');
await hideGate(page);
await page.waitForFunction(() => window.QUILL && window.QUILL.red3o && window.QUILL.sidebar, null, { timeout: 120000 });
await page.evaluate(() => window.QUILL.red3o.whenSceneReady());
await page.evaluate((base) => {
  const el = document.getElementById('basesize');
  el.value = base;
  el.dispatchEvent(new Event('change', { bubbles: true }));
}, BASE);

async function figures() {
  await cdp.send('HeapProfiler.collectGarbage');
  const { metrics } = await cdp.send('Performance.getMetrics');
  const m = Object.fromEntries(metrics.map(({ name, value }) => [name, value]));
  const pool = await page.evaluate(() => ({ idle: window.QuillGif.pool.idleCount, started: window.QuillGif.pool.started }));
  return {
    'JS heap used (MB)': m.JSHeapUsedSize / 2 ** 20,
    'DOM nodes': m.Nodes,
    'event listeners': m.JSEventListeners,
    'workers running': page.workers().length,
    'encoder workers idle': pool.idle,
    'encoder workers started': pool.started,
  };
}

const readout = () => page.textContent('#gifReadout');
async function waitReadout(pattern, timeout = 600000) {
  await page.waitForFunction((source) => new RegExp(source).test(document.getElementById('gifReadout').textContent), pattern.source, { timeout, polling: 100 });
  return readout();
}

const rows = [['start', await figures()]];
const t0 = Date.now();
let done = 0;
let stopped = 0;
let strayAfterStop = 0;
for (let i = 0; i < RENDERS; i++) {
  await page.evaluate(() => document.getElementById('renderBtn').click());
  if (i % STOP_EVERY === STOP_EVERY - 1) {
    await waitReadout(/^RENDERING [2-9]/);
    await page.evaluate(() => document.getElementById('stopBtn').click());
    if (!(await waitReadout(/^(STOPPED|DONE|ERROR)/)).startsWith('STOPPED')) throw new Error(`render ${i + 1}: ${await readout()}`);
    stopped++;
    // A stopped job ends its workers: whatever runs now must be idle in the pool.
    await page.waitForTimeout(100);
    const idle = await page.evaluate(() => window.QuillGif.pool.idleCount);
    strayAfterStop = Math.max(strayAfterStop, page.workers().length - idle);
  } else {
    const line = await waitReadout(/^(DONE|ERROR|STOPPED)/);
    if (!line.startsWith('DONE')) throw new Error(`render ${i + 1}: ${line}`);
    done++;
  }
  if ((i + 1) % 10 === 0) process.stdout.write(`  ${i + 1}/${RENDERS} renders (${((Date.now() - t0) / 1000).toFixed(0)} s)\n`);
}
const renderSeconds = (Date.now() - t0) / 1000;
rows.push([`after ${RENDERS} renders`, await figures()]);

const t1 = Date.now();
const keys = await page.evaluate(() => [...document.querySelectorAll('.tabswitch[data-mod]')].map((el) => el.dataset.mod));
for (let i = 0; i < SWITCHES; i++) {
  const key = keys[i % keys.length];
  const whole = i % 50 === 49;
  await page.evaluate(async ({ key, whole }) => {
    const shown = window.QUILL.sidebar.showModule(key);
    if (whole) await shown;
    else await new Promise((resolve) => requestAnimationFrame(() => resolve()));
  }, { key, whole });
}
await page.evaluate(() => window.QUILL.sidebar.showModule('red3o', { sequence: false }));
await page.waitForTimeout(500);
const switchSeconds = (Date.now() - t1) / 1000;
rows.push([`after ${SWITCHES} switches`, await figures()]);

const start = rows[0][1];
const names = Object.keys(start);
const col = (s, w) => String(s).padStart(w);
console.log(`\nred3o soak — ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end (a loaded machine slows, not grows, these figures)`);
console.log(`  renders: ${done} finished, ${stopped} stopped, ${renderSeconds.toFixed(0)} s; switches: ${SWITCHES} over ${keys.join('/')}, ${switchSeconds.toFixed(0)} s`);
console.log(`  ${'figure'.padEnd(26)}${rows.map(([label]) => col(label, 22)).join('')}${col('end / start', 14)}`);
for (const name of names) {
  const values = rows.map(([, f]) => f[name]);
  const end = values.at(-1);
  const ratio = start[name] ? (end / start[name]).toFixed(2) : end === 0 ? '—' : '∞';
  console.log(`  ${name.padEnd(26)}${values.map((v) => col(Number.isInteger(v) ? v : v.toFixed(1), 22)).join('')}${col(ratio, 14)}`);
}
console.log(`  workers still busy right after a stopped job (most seen): ${strayAfterStop}`);
console.log(`  page errors: ${page.errors.length}${page.errors.length ? ` — first: ${page.errors[0]}` : ''}`);
await browser.close();
