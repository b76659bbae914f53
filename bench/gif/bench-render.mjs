#!/usr/bin/env node
// The whole default render job (HELM-11, 1:1 at 480, 24 frames), RENDER pressed → thumbnail
// shown, in the host's engine (WebKitGTK in a view set up as the host sets its own under Xvfb:
// hardware acceleration policy NEVER) and in Chromium, timed by the page's own clock
// (bench/gif/render-probe.js runs in both). Each run is a fresh page that renders twice: the
// first render of a session and one after it. Printed per engine: median and best, the ratio
// WebKitGTK ÷ Chromium, and where the job's time goes from the page's performance measures
// (red3o-*), beside the page thread's stalls, the longest gap between animation frames and the
// delay of real key presses sent during the job.
//
//   node bench/gif/bench-render.mjs      BENCH_RUNS=n pages per engine (3), ONLY=webkit|chromium,
//                                        BENCH_SETTLE_MS=n before each render (1000),
//                                        PAGE=path/to/index.html (another build, for a before/after)
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchBrowser, BEHAVIOUR_GLASS } from '../../tests/e2e/lib/browser.mjs';
import { startDesktop, eachLine } from '../../tests/host-e2e/lib/desktop.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const PAGE_URL = pathToFileURL(process.env.PAGE ? path.resolve(process.env.PAGE) : path.join(ROOT, 'dist/index.html')).href;
const VIEW = path.join(ROOT, 'build/bench/fps_view');
const KEY_SENDER = path.join(ROOT, 'build/bench/key_sender');
const PROBE = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'render-probe.js'), 'utf8');
const RUNS = Number(process.env.BENCH_RUNS || 3);
const JOBS = 2;
const SLOW = 300000;
const KEY_EVERY_MS = 150;

const probeWith = (extra) => `window.__QRENDER = ${JSON.stringify({ jobs: JOBS, settleMs: Number(process.env.BENCH_SETTLE_MS || 1000), glass: BEHAVIOUR_GLASS, ...extra })};\n${PROBE}`;

/**
 * Reads the probe's lines; while it says a job runs, `press()` is called every KEY_EVERY_MS.
 * Resolves with the result message.
 */
function follow(subscribe, press) {
  return new Promise((resolve, reject) => {
    let pressing = null;
    const timer = setTimeout(() => reject(new Error('timed out')), SLOW);
    const stopPressing = () => { if (pressing) pressing.stop = true; pressing = null; };
    subscribe((line) => {
      const at = line.indexOf('QRENDER {');
      if (at < 0) return;
      const msg = JSON.parse(line.slice(at + 8));
      if (msg.what === 'job' && msg.running) {
        const run = (pressing = { stop: false });
        (async () => { while (!run.stop) { await press().catch(() => {}); await sleep(KEY_EVERY_MS); } })();
      } else if (msg.what === 'job') stopPressing();
      else if (msg.what === 'result' || msg.what === 'error') {
        stopPressing();
        clearTimeout(timer);
        if (msg.what === 'error') reject(new Error(msg.message));
        else resolve(msg);
      }
    });
  });
}

function keySender(desktop) {
  const proc = spawn(KEY_SENDER, [], { env: desktop.env, stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = [];
  eachLine(proc.stdout, () => waiting.shift()?.());
  return {
    send: (name) => new Promise((resolve) => { waiting.push(resolve); proc.stdin.write(`${name}\n`); }),
    stop: () => proc.kill('SIGKILL'),
  };
}

async function webkitRuns() {
  for (const tool of [VIEW, KEY_SENDER]) if (!existsSync(tool)) throw new Error(`${tool} is missing: run make bench-render`);
  const desktop = await startDesktop();
  const keys = keySender(desktop);
  const runs = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const home = mkdtempSync(path.join(tmpdir(), 'bench-render-home-'));
      const probeFile = path.join(home, 'probe.js');
      writeFileSync(probeFile, probeWith({ hostCompositing: 'software' }));
      // As the host on a machine without a GPU: no DMA-BUF renderer, acceleration policy NEVER.
      const env = { ...desktop.env, HOME: home, XDG_CACHE_HOME: path.join(home, 'cache'), XDG_DATA_HOME: path.join(home, 'data'), WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
      const proc = spawn(VIEW, [PAGE_URL, probeFile, 'never'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
      try {
        const result = await follow((onLine) => { eachLine(proc.stdout, onLine); eachLine(proc.stderr, onLine); }, () => keys.send('Shift_L'));
        runs.push(result);
        progress('webkit', i, result);
      } finally {
        proc.kill('SIGKILL');
        await new Promise((r) => (proc.exitCode !== null ? r() : proc.on('exit', r)));
        rmSync(home, { recursive: true, force: true });
      }
    }
  } finally {
    keys.stop();
    await desktop.stop();
  }
  return runs;
}

async function chromiumRuns() {
  const browser = await launchBrowser();
  const runs = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
      await context.route(/^https?:\/\//, (route) => route.abort());
      const page = await context.newPage();
      await page.addInitScript(probeWith({}));
      const lines = [];
      let onLine = (line) => lines.push(line);
      page.on('console', (m) => onLine(m.text()));
      page.goto(PAGE_URL, { timeout: SLOW }).catch(() => {});
      const result = await follow((f) => { onLine = f; lines.forEach(f); }, () => page.keyboard.press('Shift'));
      runs.push(result);
      progress('chromium', i, result);
      await context.close();
    }
  } finally {
    await browser.close();
  }
  return runs;
}

function progress(engine, i, result) {
  const jobs = result.jobs.map((j) => `${j.readout} in ${j.wall.toFixed(0)} ms (workers before: ${j.before?.idle}/${j.before?.started} idle/started, rIC ${j.before?.idleCallback}, at ${j.before?.at}, warm ${JSON.stringify(j.before?.warm)})`).join("; ");
  process.stderr.write(`  ${engine} run ${i + 1}/${RUNS} (glass ${result.glass}): ${jobs}\n`);
  process.stderr.write(`    GIF ${[...new Set(result.jobs.map((j) => j.digest))].join(' ')}\n`);
  // BENCH_SERIES=name,name: each of those measures of every job, as [start, duration] in ms from RENDER.
  for (const name of (process.env.BENCH_SERIES || '').split(',').filter(Boolean)) {
    result.jobs.forEach((job, j) => process.stderr.write(`    job ${j + 1} ${name}: ${JSON.stringify(job.phases[name]?.each ?? [])}\n`));
  }
}

const median = (xs) => { const s = xs.filter(Number.isFinite).sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const best = (xs) => Math.min(...xs.filter(Number.isFinite));
const fmt = (x, d = 0) => (Number.isFinite(x) ? x.toFixed(d) : '—');

// The page's measures, in the order the job meets them, with what each one is.
const PHASES = [
  ['red3o-render-wait', 'RENDER → first frame drawn (scene ready, encoder set up)'],
  ['red3o-render-frame', 'draw one output frame (WebGL, read back, resample)'],
  ['red3o-render-draw', '  of which the WebGL draw'],
  ['red3o-render-readback', '  of which readPixels'],
  ['red3o-render-resample', '  of which flip and downsample'],
  ['red3o-render-hand-off', 'hand a frame to the encoder'],
  ['red3o-render-yield', 'give the page its turn between two frames'],
  ['red3o-render-tail', 'last frame handed over → GIF assembled'],
  ['red3o-render-show', 'GIF → result shown (object URL, thumbnail, link)'],
  ['red3o-encode-frame', 'a frame on a worker (stage, index, LZW)'],
  ['red3o-encode-trip', 'a frame handed over → its blocks back on the page'],
];

function report(results) {
  const engines = Object.keys(results);
  const jobsOf = (engine, j) => results[engine].map((r) => r.jobs[j]).filter(Boolean);
  const head = (label) => `${label.padEnd(52)}${engines.map((e) => `${e} median`.padStart(18) + 'best'.padStart(8)).join('')}${engines.length === 2 ? 'webkit ÷ chromium'.padStart(20) : ''}`;
  const line = (label, f, d = 0) => {
    let out = label.padEnd(52);
    const medians = [];
    for (const e of engines) {
      const xs = f(e);
      medians.push(median(xs));
      out += fmt(median(xs), d).padStart(18) + fmt(best(xs), d).padStart(8);
    }
    if (engines.length === 2) out += `${fmt(medians[0] / medians[1], 2)}×`.padStart(20);
    console.log(out);
  };
  console.log(`\nload average ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores; ${RUNS} page(s) per engine, ${JOBS} renders each`);
  console.log('Default render job (HELM-11, 1:1 at 480, 24 frames); WebKitGTK: Xvfb, acceleration policy NEVER; Chromium: headless, SwiftShader');
  for (let j = 0; j < JOBS; j++) {
    console.log(`\n== ${j === 0 ? 'first render of a page' : 'a later render'}`);
    console.log(head(''));
    line('RENDER → thumbnail shown (ms)', (e) => jobsOf(e, j).map((x) => x.wall));
    line('  RENDER → download link in the page (ms)', (e) => jobsOf(e, j).map((x) => x.link));
    line('  RENDER → thumbnail image loaded (ms)', (e) => jobsOf(e, j).map((x) => x.loaded));
    console.log('where the time goes (page measures, ms per job: their total, then the longest one)');
    for (const [name, label] of PHASES) {
      if (!engines.some((e) => jobsOf(e, j).some((x) => x.phases[name]))) continue;
      line(`  ${label}`, (e) => jobsOf(e, j).map((x) => x.phases[name]?.total ?? NaN), 0);
      line('     the longest one', (e) => jobsOf(e, j).map((x) => x.phases[name]?.max ?? NaN), 1);
    }
    line('page-thread stalls > 50 ms (count)', (e) => jobsOf(e, j).map((x) => x.stalls.length));
    line('longest page-thread stall (ms)', (e) => jobsOf(e, j).map((x) => Math.max(0, ...x.stalls)));
    line('longest gap between animation frames (ms)', (e) => jobsOf(e, j).map((x) => x.frameGap));
    line('longest key-press delay (ms; WebKit stamps keys late)', (e) => jobsOf(e, j).map((x) => (x.inputs ? x.inputDelay : NaN)));
    line('live-view frames drawn meanwhile', (e) => jobsOf(e, j).map((x) => x.liveFrames));
  }
  const phaseCounts = engines.map((e) => `${e}: ${PHASES.map(([n]) => results[e][0]?.jobs[0]?.phases[n]?.n).filter(Boolean).join('/')}`);
  console.log(`\n(measures counted per job, ${phaseCounts.join('; ')}; the workers' figures overlap the page's)`);
}

const only = process.env.ONLY;
const results = {};
if (!only || only === 'webkit') results.webkit = await webkitRuns();
if (!only || only === 'chromium') results.chromium = await chromiumRuns();
report(results);
