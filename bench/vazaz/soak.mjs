#!/usr/bin/env node
// Soak of VAZAZ's load path: many pictures loaded in a row (JPEG, PNG and an SVG with a filter,
// each a few megapixels, made in the page), as a player going through a folder would. Prints the
// memory of the process that runs the page (Chromium's renderer; in the host, its web process)
// at the start, at each quarter and at the end, beside the start as a ratio: a load that leaves
// its decoded picture behind grows the process while the JS heap stays flat, and keeps growing
// where the engine's own caches level off. Not a test: it prints figures and exits 0 unless the
// page itself fails.
//
//   SOAK_LOADS (400)   loads in a row
//   ENGINE (chromium)  chromium, or host for the real host (its test build, WebKitGTK)
import { readFileSync, readdirSync } from 'node:fs';
import { loadavg, cpus } from 'node:os';
import { launchBrowser, openPage, hideGate, ENGINE } from '../../tests/e2e/lib/browser.mjs';

const LOADS = Number(process.env.SOAK_LOADS || 400);

const browser = await launchBrowser();
const page = await openPage(browser, { width: 1600, height: 900 });
if (page.setDefaultTimeout) page.setDefaultTimeout(600000);
await hideGate(page);
await page.waitForFunction(() => window.QUILL && window.QUILL.vazaz && window.QUILL.sidebar, null, { timeout: 120000 });
await page.evaluate(() => window.QUILL.sidebar.showModule('impro', { sequence: false }));

const rssMB = (pid) => {
  try {
    const m = /VmRSS:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'));
    return m ? Number(m[1]) / 1024 : 0;
  } catch { return 0; }
};
const parentOf = (pid) => {
  try { return Number(readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[1]); } catch { return 0; }
};
const commOf = (pid) => { try { return readFileSync(`/proc/${pid}/comm`, 'utf8').trim(); } catch { return ''; } };

/** The processes that run the page. */
let pagePids;
if (ENGINE === 'host') {
  const root = page.driverProcess.pid;
  const under = (pid) => { for (let p = pid; p > 1; p = parentOf(p)) if (p === root) return true; return false; };
  pagePids = async () => readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number)
    .filter((pid) => /^WebKitWebProc/.test(commOf(pid)) && under(pid));
} else {
  const cdpBrowser = await browser.newBrowserCDPSession();
  pagePids = async () => (await cdpBrowser.send('SystemInfo.getProcessInfo')).processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
}
const cdp = ENGINE === 'host' ? null : await page.context().newCDPSession(page);
if (cdp) await cdp.send('Performance.enable');

async function figures() {
  // Let the page settle, and collect what it no longer holds, before reading the figures.
  if (cdp) await cdp.send('HeapProfiler.collectGarbage');
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const pids = await pagePids();
  const out = { 'page process RSS (MB)': pids.reduce((sum, pid) => sum + rssMB(pid), 0) };
  if (cdp) {
    const { metrics } = await cdp.send('Performance.getMetrics');
    out['JS heap used (MB)'] = metrics.find((m) => m.name === 'JSHeapUsedSize').value / 2 ** 20;
  }
  return out;
}

// The pictures, made once in the page: a load of the same picture twice is still a whole load.
const made = await page.evaluate(async () => {
  const canvasFile = async (w, h, type, name, seed) => {
    const c = document.createElement('canvas');
    c.width = w;
    c.height = h;
    const ctx = c.getContext('2d');
    const g = ctx.createLinearGradient(0, 0, w, h);
    g.addColorStop(0, `hsl(${seed * 47} 80% 40%)`);
    g.addColorStop(1, `hsl(${seed * 47 + 160} 80% 60%)`);
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, h);
    for (let i = 0; i < 400; i++) {
      ctx.fillStyle = `hsl(${(i * 37 + seed * 11) % 360} 70% ${30 + (i % 5) * 10}%)`;
      ctx.fillRect((i * 7919) % w, (i * 104729) % h, 20 + (i % 90), 20 + ((i * 3) % 90));
    }
    const blob = await new Promise((resolve) => c.toBlob(resolve, type, 0.9));
    c.width = 0;
    c.height = 0;
    return new File([blob], name, { type });
  };
  const svg = (seed) => new File([`<svg xmlns="http://www.w3.org/2000/svg" width="1800" height="1350" viewBox="0 0 180 135">
<filter id="f"><feTurbulence baseFrequency="0.0${seed + 2}" numOctaves="3"/><feColorMatrix type="hueRotate" values="${seed * 40}"/></filter>
<rect width="180" height="135" filter="url(#f)"/><circle cx="90" cy="67" r="${30 + seed}" fill="#fc0"/></svg>`], `soak-${seed}.svg`, { type: 'image/svg+xml' });
  const files = [];
  for (let seed = 0; seed < 3; seed++) {
    files.push(await canvasFile(2400 + seed * 16, 1800, 'image/jpeg', `soak-${seed}.jpg`, seed));
    files.push(await canvasFile(1600 + seed * 16, 1200, 'image/png', `soak-${seed}.png`, seed));
    files.push(svg(seed));
  }
  window.__soakFiles = files;
  return files.map((f) => `${f.name} ${(f.size / 1024).toFixed(0)} KB`);
});

const rows = [['start', await figures()]];
const t0 = Date.now();
let failed = 0;
let firstError = '';
for (let i = 0; i < LOADS; i++) {
  const r = await page.evaluate(async (n) => {
    const files = window.__soakFiles;
    const f = files[n % files.length];
    return window.QUILL.vazaz.loadFile(new File([f], f.name, { type: f.type }));
  }, i);
  if (!r.ok) { failed++; firstError ||= r.error; }
  if ((i + 1) % 50 === 0) process.stdout.write(`  ${i + 1}/${LOADS} loads (${((Date.now() - t0) / 1000).toFixed(0)} s)\n`);
  // Quarter points: a cache levels off where a leak keeps climbing.
  if (i + 1 < LOADS && [1, 2, 3].some((q) => i + 1 === Math.floor((LOADS * q) / 4))) rows.push([`after ${i + 1} loads`, await figures()]);
}
const seconds = (Date.now() - t0) / 1000;
rows.push([`after ${LOADS} loads`, await figures()]);

const start = rows[0][1];
const col = (s, w) => String(s).padStart(w);
console.log(`\nvazaz load soak (${ENGINE}) — ${cpus().length} cores, load average ${loadavg()[0].toFixed(1)} at the end`);
console.log(`  ${LOADS} loads over ${made.join(', ')} in ${seconds.toFixed(0)} s; ${failed} failed${failed ? ` (first: ${firstError})` : ''}`);
console.log(`  ${'figure'.padEnd(26)}${rows.map(([label]) => col(label, 20)).join('')}${col('end / start', 14)}`);
for (const name of Object.keys(start)) {
  const values = rows.map(([, f]) => f[name]);
  const ratio = start[name] ? (values.at(-1) / start[name]).toFixed(2) : '—';
  console.log(`  ${name.padEnd(26)}${values.map((v) => col(v.toFixed(1), 20)).join('')}${col(ratio, 14)}`);
}
if (page.errors) console.log(`  page errors: ${page.errors.length}${page.errors.length ? ` — first: ${page.errors[0]}` : ''}`);
await browser.close();
