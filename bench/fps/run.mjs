// Frame-rate benchmark (not part of the tests): the built page in the host's engine (WebKitGTK
// under Xvfb + openbox, 1600 × 900) and in Chromium. For each it reports fps and the worst frame
// at the idle gate, on the console after the boot with the RED3O live view, and during a module
// switch; key → echo latency (p50/p95) at the gate and on the console; the boot's and the
// switch's length against their nominal length; and load → gate painted. Each figure is shown
// beside the same page with its effects removed (the practical limit) and, in WebKit, beside
// WebKit's default compositing; a last column gives each figure as a share of the effects-free one.
//
//   node bench/fps/run.mjs            RUNS=n (3), ONLY=webkit|chromium, COLS=name,…, SECONDS=n (5), CSS=extra style, NOAUDIO=1, GATE_ONLY=1, STALLS=1
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, eachLine } from '../../tests/host-e2e/lib/desktop.mjs';
import { launchBrowser } from '../../tests/e2e/lib/browser.mjs';
import { nominalBootMs } from '../../page/boot/boot-script.js';
import { loadScript } from '../../page/sidebar/load-script.js';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// PAGE=path/to/index.html measures another build of the page (an older one, for a before/after).
const PAGE_URL = pathToFileURL(process.env.PAGE ? path.resolve(process.env.PAGE) : path.join(ROOT, 'dist/index.html')).href;
const VIEW = path.join(ROOT, 'build/bench/fps_view');
const KEY_SENDER = path.join(ROOT, 'build/bench/key_sender');
const PROBE = readFileSync(path.join(ROOT, 'bench/fps/probe.js'), 'utf8');
const RUNS = Number(process.env.RUNS || 3);
const SECONDS = Number(process.env.SECONDS || 5);
const KEYS = 20;
// CSS=… adds a style sheet to every column (to try a change to the look before making it).
const EXTRA_CSS = process.env.CSS || '';
// NOAUDIO=1 takes Web Audio away from the page (to see what sound costs a figure).
const NO_AUDIO = process.env.NOAUDIO === '1';
// GLASS=0…3 holds the console's glass at that level from when the page is up (by default the
// page chooses), to tell one level's figures from the governor's choices.
const HOLD_GLASS = process.env.GLASS ? Number(process.env.GLASS) : undefined;
// GATE_ONLY=1 stops each pass after the idle gate (start-up figures, quickly).
const GATE_ONLY = process.env.GATE_ONLY === '1';
const NOMINAL = { boot: nominalBootMs(), switch: loadScript('impro').total };

const median = (xs) => { const s = xs.filter(Number.isFinite).sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
// Nearest-rank percentile: the smallest value with at least p of the values at or below it (of
// 20 keys, p95 is the 19th; p50 the 10th).
const pct = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.max(0, Math.ceil(p * s.length) - 1)] : NaN; };
const load = () => os.loadavg().map((l) => l.toFixed(1)).join(' ');

/** Runs one pass of the probe; `typeKeys(chars)` and `typeStart()` send real key presses. */
async function pass(open) {
  const figures = {};
  // When each key was sent, by its character (the 20 keys are 20 different letters), so an echo
  // is paired with its own key even if another echo was missed.
  const sent = new Map();
  let finished;
  const done = new Promise((r) => { finished = r; });
  const session = await open(async (msg) => {
    if (msg.what === 'gate-painted') figures.gatePainted = msg.at - session.startedAt;
    if (msg.what === 'frames') figures[msg.scene] = { fps: msg.fps, worst: msg.worst, glass: msg.glass };
    if (msg.what === 'boot') figures.boot = { ms: msg.ms, fps: msg.fps, worst: msg.worst };
    if (msg.what === 'switch') figures.switch = { ms: msg.ms, fps: msg.fps, worst: msg.worst };
    if (msg.what === 'keys') {
      sent.clear();
      for (let i = 0; i < msg.n; i++) {
        const ch = String.fromCharCode(97 + (i % 26));
        const before = Date.now();
        // The time the press went to the display where the session can tell it, else before.
        sent.set(ch, (await session.key(ch)) ?? before);
        await sleep(120 + Math.random() * 80);
      }
      for (let i = 0; i < msg.n; i++) await session.key('BackSpace');
    }
    if (msg.what === 'echoes') {
      const lat = msg.echoes.filter((e) => sent.has(e.ch)).map((e) => e.at - sent.get(e.ch)).filter((x) => x >= 0);
      figures[`echo-${msg.scene}`] = { p50: pct(lat, 0.5), p95: pct(lat, 0.95), n: lat.length, each: lat };
    }
    if (msg.what === 'stalls' && process.env.STALLS === '1') {
      process.stderr.write(`  stalls ≥ 80 ms (${msg.scene}): ${msg.stalls.map((x) => `${x.ms}${x.dip ? ' dip' : ''} g${x.glass}`).join(', ') || 'none'}\n`);
    }
    if (msg.what === 'start') {
      for (const ch of 'run quill') await session.key(ch === ' ' ? 'space' : ch);
      await session.key('Return');
    }
    if (msg.what === 'error') { figures.error = msg.message; finished(); }
    if (msg.what === 'done') finished();
  });
  // Cleared once the pass ends: a pending timer would hold the benchmark open for minutes.
  let timer;
  const timeout = new Promise((r) => { timer = setTimeout(() => { figures.error = 'timed out'; r(); }, 240000); });
  await Promise.race([done, timeout]);
  clearTimeout(timer);
  await session.close();
  return figures;
}

/**
 * Key presses on the desktop through one long-running sender; `send(name)` resolves to the
 * wall-clock time the press went to the X server.
 */
function keySender(desktop) {
  const proc = spawn(KEY_SENDER, [], { env: desktop.env, stdio: ['pipe', 'pipe', 'inherit'] });
  const waiting = [];
  eachLine(proc.stdout, (line) => {
    const w = waiting.shift();
    if (!w) return;
    if (line.startsWith('error')) w.reject(new Error(`key_sender: ${line}`));
    else w.resolve(Number(line));
  });
  return {
    send: (name) => new Promise((resolve, reject) => { waiting.push({ resolve, reject }); proc.stdin.write(`${name}\n`); }),
    stop: () => proc.kill('SIGKILL'),
  };
}

function webkitOpener(desktop, keys, { compositing, effects }) {
  return (onMessage) => new Promise((resolve) => {
    // The view has no host bridge: the probe says what the host says on this machine, that the
    // view draws in software, so the page starts at the glass level the host's page starts at and
    // never climbs above it (the default column aside, which the host no longer takes here).
    const hostCompositing = compositing === 'never' && effects ? 'software' : undefined;
    const probe = `window.__QBENCH = ${JSON.stringify({ effects, seconds: SECONDS, keys: KEYS, css: EXTRA_CSS, noAudio: NO_AUDIO, gateOnly: GATE_ONLY, hostCompositing, holdGlass: effects ? HOLD_GLASS : undefined })};\n${PROBE}`;
    const probeFile = path.join(os.tmpdir(), `qbench-probe-${process.pid}.js`);
    execFileSync('bash', ['-c', 'cat > "$1"', '_', probeFile], { input: probe });
    // A home of its own for every pass: each is a first start (no saved progress, so the full
    // boot), as every Chromium pass is in its fresh context.
    const home = mkdtempSync(path.join(os.tmpdir(), 'qbench-home-'));
    const env = { ...desktop.env, HOME: home, XDG_CACHE_HOME: path.join(home, 'cache'), XDG_DATA_HOME: path.join(home, 'data') };
    if (compositing === 'never') env.WEBKIT_DISABLE_DMABUF_RENDERER = '1';
    const startedAt = Date.now();
    const proc = spawn(VIEW, [PAGE_URL, probeFile, compositing], { env, stdio: ['ignore', 'pipe', 'pipe'] });
    let queue = Promise.resolve();
    const session = {
      startedAt,
      key: (k) => keys.send(k),
      async close() {
        proc.kill('SIGKILL');
        await new Promise((r) => (proc.exitCode !== null ? r() : proc.on('exit', r)));
        rmSync(home, { recursive: true, force: true });
      },
    };
    const onLine = (line) => {
      const at = line.indexOf('QBENCH {');
      if (at >= 0) { const msg = JSON.parse(line.slice(at + 7)); queue = queue.then(() => onMessage(msg)); }
    };
    eachLine(proc.stdout, onLine);
    eachLine(proc.stderr, onLine);
    resolve(session);
  });
}

function chromiumOpener(browser, { effects }) {
  return async (onMessage) => {
    const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
    await context.route(/^https?:\/\//, (route) => route.abort());
    const page = await context.newPage();
    await page.addInitScript(`window.__QBENCH = ${JSON.stringify({ effects, seconds: SECONDS, keys: KEYS, css: EXTRA_CSS, noAudio: NO_AUDIO, gateOnly: GATE_ONLY, holdGlass: effects ? HOLD_GLASS : undefined })};\n${PROBE}`);
    let queue = Promise.resolve();
    const session = {
      startedAt: Date.now(),
      key: (k) => page.keyboard.press({ BackSpace: 'Backspace', Return: 'Enter', space: ' ' }[k] || k),
      close: () => context.close(),
    };
    page.on('console', (m) => {
      const text = m.text();
      if (text.startsWith('QBENCH {')) { const msg = JSON.parse(text.slice(7)); queue = queue.then(() => onMessage(msg)); }
    });
    page.goto(PAGE_URL).catch(() => {});
    return session;
  };
}

function row(label, values, unit = '') {
  return `${label.padEnd(34)}${values.map((v) => (Number.isFinite(v) ? `${Math.round(v * 10) / 10}${unit}` : '—').padStart(14)).join('')}`;
}

// Each figure of the first column as a share of the effects-free page's, oriented so that 1 is
// "as good as without effects" and less is worse (the goal is ≥ 0.8): fps over fps, and for a
// time the effects-free time over this one. Lengths measured against a nominal one have no share.
const EFFECTS_FREE = 'no effects';

function table(title, columns, results) {
  const m = (col, f) => median(results[col].map(f).filter((x) => x !== undefined));
  const share = columns.length > 1 && columns.includes(EFFECTS_FREE) && columns[0] !== EFFECTS_FREE;
  const lines = [`== ${title}`, `${''.padEnd(34)}${columns.map((c) => c.padStart(14)).join('')}${share ? `${columns[0]} ÷ ${EFFECTS_FREE}`.padStart(26) : ''}`];
  // [label, figure, better: 'higher' | 'lower' | null (no share)]
  const figures = [
    ['gate idle fps', (r) => r.gate?.fps, 'higher'],
    ['gate idle worst frame (ms)', (r) => r.gate?.worst, 'lower'],
    ['console + live view fps', (r) => r.console?.fps, 'higher'],
    ['console + live view worst (ms)', (r) => r.console?.worst, 'lower'],
    ['glass level at the end of that window', (r) => r.console?.glass, null],
    ['module switch fps', (r) => r.switch?.fps, 'higher'],
    ['module switch worst frame (ms)', (r) => r.switch?.worst, 'lower'],
    [`module switch length (nominal ${NOMINAL.switch})`, (r) => r.switch?.ms, null],
    ['key→echo p50 at gate (ms)', (r) => r['echo-gate']?.p50, 'lower'],
    ['key→echo p95 at gate (ms)', (r) => r['echo-gate']?.p95, 'lower'],
    ['key→echo p50 on console (ms)', (r) => r['echo-console']?.p50, 'lower'],
    ['key→echo p95 on console (ms)', (r) => r['echo-console']?.p95, 'lower'],
    [`boot length (nominal ${NOMINAL.boot})`, (r) => r.boot?.ms, null],
    ['boot fps', (r) => r.boot?.fps, 'higher'],
    ['load → gate painted (ms)', (r) => r.gatePainted, 'lower'],
  ];
  for (const [label, f, better] of figures) {
    const values = columns.map((c) => m(c, f));
    let ratio = '';
    if (share) {
      const ours = values[0];
      const free = values[columns.indexOf(EFFECTS_FREE)];
      const x = better === 'higher' ? ours / free : better === 'lower' ? free / ours : NaN;
      ratio = (Number.isFinite(x) ? `${x.toFixed(2)}×${x < 0.8 ? ' (< 0.8)' : ''}` : '—').padStart(26);
    }
    lines.push(row(label, values) + ratio);
  }
  return lines.join('\n');
}

async function series(name, opener) {
  const out = [];
  for (let i = 0; i < RUNS; i++) {
    const before = load();
    const f = await pass(opener);
    out.push(f);
    process.stderr.write(`  ${name} run ${i + 1}/${RUNS} (load ${before}): ${JSON.stringify(f)}\n`);
  }
  return out;
}

const only = process.env.ONLY;
// COLS=a,b keeps only those columns (e.g. COLS=non-accel for a quick look).
const pickColumn = (name) => !process.env.COLS || process.env.COLS.split(',').includes(name);
console.log(`fps benchmark: ${RUNS} run(s) per column, ${SECONDS} s per frame window, load average at start ${load()} (2 cores, shared)`);
if (!only || only === 'webkit') {
  for (const tool of [VIEW, KEY_SENDER]) if (!existsSync(tool)) throw new Error(`${tool} is missing: run make bench-fps`);
  const desktop = await startDesktop();
  const keys = keySender(desktop);
  try {
    const cols = { 'non-accel': { compositing: 'never', effects: true }, 'no effects': { compositing: 'never', effects: false }, 'default comp': { compositing: 'default', effects: true } };
    const results = {};
    const names = Object.keys(cols).filter(pickColumn);
    for (const name of names) results[name] = await series(`webkit ${name}`, webkitOpener(desktop, keys, cols[name]));
    console.log(table('WebKitGTK (host engine), Xvfb 1600×900', names, results));
  } finally { keys.stop(); await desktop.stop(); }
}
if (!only || only === 'chromium') {
  const browser = await launchBrowser();
  try {
    const cols = { 'effects': { effects: true }, 'no effects': { effects: false } };
    const results = {};
    const names = Object.keys(cols).filter(pickColumn);
    for (const name of names) results[name] = await series(`chromium ${name}`, chromiumOpener(browser, cols[name]));
    console.log(table('Chromium (headless, software)', names, results));
  } finally { await browser.close(); }
}
console.log(`load average at end ${load()}`);
console.log(`goals (WebKit, non-accel column): gate ≥ 50 fps; console ≥ 30 fps; key→echo p95 ≤ 50 ms; boot within 5 % of ${NOMINAL.boot} ms; gate painted ≤ 1500 ms`);
