#!/usr/bin/env node
// VAZAZ against Debian's tools on one 1920 × 1080 photograph-like JPEG (the stage benchmark's
// test image, encoded by ImageMagick at quality 92):
//   ASCII   — 220 columns, decode included on both sides: ours in Chromium the way the page's
//             worker does it (the picture's size from its header, the JPEG decoded at a reduced
//             scale, the reduced copy, the art) against `jp2a --width=220` as a process; the
//             same with our own reduced decoder instead of the platform's (what WebKit runs);
//             for comparison, the art from a full decode (createImageBitmap, pixels read back).
//             What jp2a does not pay is shown apart: reading the file's bytes into the page alone
//             (a file chosen on disk, and a Blob made in the page as the rows above use), and the
//             art from bytes already in memory.
//             Then on the real page in both engines: a JPEG loaded with the ASCII view shown,
//             from the load to the art on screen.
//   EXTRACT — 16 colours: ours in Chromium (decode included, as for ASCII) against ImageMagick
//             `-colors 16` (decode included, no dither) and against image-q (npm), the library
//             ours was compared with; time, and the palettes' mean CIEDE2000 colour error over
//             the image's pixels (each pixel to its nearest palette colour), as ratios.
//   Our side of ASCII and EXTRACT runs again in the real host (its test build, WebKitGTK through
//             WebKitWebDriver), and its figures print beside Chromium's (ONLY=chromium leaves it out).
//   DITHER  — the real page, in the host's engine (WebKitGTK under Xvfb, non-accelerated as the
//             host runs it on a machine without a GPU) and in Chromium: time from a slider's
//             input event to the new pixels being on screen (the next animation frame after the
//             canvas is written), and the page thread's stalls while a slider is dragged (one
//             input event per frame for two seconds) beside the same time left alone.
// Every time is the best of several runs: other work on the machine only ever makes a run slower.
// GLASS=0…3 holds the console's glass at that level for DITHER (by default the page chooses);
// SETTLE_MS=n waits that long after the image is shown before timing (1000 by default: a page
// just started is still setting up); CSS=… adds a style sheet to the page (to try a change).
// The last two apply to the host's engine.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';
import { cpus, loadavg, tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { build } from 'esbuild';
import { photoLikeImage } from '../stage/test-image.mjs';
import { rgbToLab, deltaE2000 } from '../../page/vazaz/colour-space.js';
import { launchBrowser, PAGE_URL } from '../../tests/e2e/lib/browser.mjs';
import { startDesktop, eachLine } from '../../tests/host-e2e/lib/desktop.mjs';
import { launchHostBrowser } from '../../tests/e2e/lib/host-engine.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WORK = path.join(ROOT, 'build/bench/vazaz');
const CONVERT = '/usr/bin/convert';
const JP2A = '/usr/bin/jp2a';
const VIEW = path.join(ROOT, 'build/bench/fps_view');
const W = 1920;
const H = 1080;
const RUNS = Number(process.env.BENCH_RUNS || 5);
const SLOW = 300000;
const DITHER_PROBE = readFileSync(path.join(path.dirname(fileURLToPath(import.meta.url)), 'dither-probe.js'), 'utf8');

for (const tool of [CONVERT, JP2A]) {
  if (!existsSync(tool)) {
    console.error(`bench-vazaz: ${tool} not found: install Debian's imagemagick and jp2a (tools/install-deps.sh does)`);
    process.exit(1);
  }
}

mkdirSync(WORK, { recursive: true });
const rawPath = path.join(WORK, 'photo.rgba');
const jpegPath = path.join(WORK, 'photo.jpg');
writeFileSync(rawPath, photoLikeImage(W, H).data);
execFileSync(CONVERT, ['-size', `${W}x${H}`, '-depth', '8', `rgba:${rawPath}`, '-quality', '92', jpegPath]);
const jpeg = readFileSync(jpegPath);
// The pixels every palette is judged against: the JPEG as ImageMagick decodes it.
const decoded = execFileSync(CONVERT, [jpegPath, '-depth', '8', 'rgb:-'], { maxBuffer: 64 << 20 });

const best = (xs) => Math.min(...xs);
const ms = (x) => `${x.toFixed(1)} ms`;
const timeProcess = (cmd, args) => {
  const t = process.hrtime.bigint();
  const run = spawnSync(cmd, args, { maxBuffer: 64 << 20, encoding: 'utf8' });
  const elapsed = Number(process.hrtime.bigint() - t) / 1e6;
  if (run.status !== 0) throw new Error(`${cmd} failed: ${run.stderr}`);
  return { elapsed, stdout: run.stdout };
};

console.log(`bench-vazaz: ${W} × ${H} photograph-like JPEG, ${(jpeg.length / 1024).toFixed(0)} KiB (${path.relative(ROOT, jpegPath)})`);
console.log(`node ${process.version}; ${execFileSync(CONVERT, ['-version'], { encoding: 'utf8' }).split('\n')[0]}; ${(() => { const r = spawnSync(JP2A, ['--version'], { encoding: 'utf8' }); return (r.stdout + r.stderr).trim().split('\n')[0]; })()}`);
console.log(`${cpus().length} cores, load average ${loadavg().map((l) => l.toFixed(2)).join(' ')} (other work slows every side)\n`);

// ---- their side -------------------------------------------------------------------------------
const jp2aTimes = [];
let jp2aRows = 0;
for (let i = 0; i < RUNS; i++) {
  const r = timeProcess(JP2A, ['--width=220', jpegPath]);
  jp2aTimes.push(r.elapsed);
  jp2aRows = r.stdout.trim().split('\n').length;
}
const imTimes = [];
let imPalette = [];
for (let i = 0; i < RUNS; i++) {
  const r = timeProcess(CONVERT, [jpegPath, '+dither', '-colors', '16', '-unique-colors', '-depth', '8', 'txt:-']);
  imTimes.push(r.elapsed);
  // One line per colour: "x,y: (r,g,b)  #RRGGBB  srgb(r,g,b)".
  imPalette = [...r.stdout.matchAll(/^\d+,\d+: \((\d+),(\d+),(\d+)/gm)].map((m) => [Number(m[1]), Number(m[2]), Number(m[3])]);
}

// ---- our side, in Chromium --------------------------------------------------------------------
const modules = await build({
  stdin: {
    contents: `
      import { asciiArt, rampChars } from './page/vazaz/ascii-art.js';
      import { extractPalette } from './page/vazaz/extract.js';
      import { analysisImage, decodeReduced } from './page/vazaz/analysis.js';
      import { buildPaletteSync, utils } from 'image-q';
      import { createJpegKernel } from './page/vazaz/jpeg-kernel.js';
      import kernelBytes from './build/gen/jpeg-entropy.wasm' with { type: 'bytes' };
      import { createCellKernel } from './page/vazaz/cell-kernel.js';
      import cellBytes from './build/gen/cell-colours.wasm' with { type: 'bytes' };
      window.bench = { asciiArt, rampChars, extractPalette, analysisImage, decodeReduced, buildPaletteSync, utils, kernel: createJpegKernel(kernelBytes), cells: createCellKernel(cellBytes) };`,
    resolveDir: ROOT,
  },
  bundle: true, write: false, format: 'iife', target: 'es2020', logLevel: 'warning',
});
const browser = await launchBrowser();
const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
await context.route(/^https?:\/\//, (route) => route.abort());
const page = await context.newPage();
page.setDefaultTimeout(SLOW);
// A page of its own origin: the platform's image decoder is only offered to secure contexts.
const blank = path.join(WORK, 'blank.html');
writeFileSync(blank, '<!doctype html><title>bench-vazaz</title><input type="file" id="disk">');
await page.goto(pathToFileURL(blank).href);
// The photograph as a file chosen on disk, as the page gets one from its file chooser or a drop.
await page.setInputFiles('#disk', jpegPath);
await page.addScriptTag({ content: modules.outputFiles[0].text });
await page.evaluate((b64) => { window.jpeg = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)); }, jpeg.toString('base64'));

const ours = await page.evaluate(measureOurs, RUNS);
await context.close();

// ---- our side again, in the real host (its test build, WebKitGTK, through WebKitWebDriver) ----
async function oursInHost() {
  const hostBrowser = await launchHostBrowser(ROOT);
  try {
    const hostPage = await (await hostBrowser.newContext({ viewport: { width: 1600, height: 900 } })).newPage();
    hostPage.setDefaultTimeout(SLOW);
    await hostPage.goto(PAGE_URL);
    await hostPage.waitForFunction(() => window.QUILL);
    await hostPage.evaluate((code) => { (0, eval)(code); const input = document.createElement('input'); input.type = 'file'; input.id = 'disk'; document.body.append(input); }, modules.outputFiles[0].text);
    await hostPage.setInputFiles('#disk', jpegPath);
    await hostPage.evaluate((b64) => { window.jpeg = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0)); }, jpeg.toString('base64'));
    return await hostPage.evaluate(measureOurs, RUNS);
  } catch (error) {
    return { error: error.message };
  } finally {
    await hostBrowser.close();
  }
}
const oursHost = process.env.ONLY === 'chromium' ? { error: 'not run (ONLY=chromium)' } : await oursInHost();

// ---- DITHER on the real page ------------------------------------------------------------------
const pageContext = await browser.newContext({ viewport: { width: 1600, height: 900 } });
await pageContext.route(/^https?:\/\//, (route) => route.abort());
const app = await pageContext.newPage();
app.setDefaultTimeout(SLOW);
await app.goto(PAGE_URL);
await app.evaluate(() => document.getElementById('gateLayer')?.classList.add('hidden'));
await app.waitForFunction(() => window.QUILL && window.QUILL.vazaz && window.QUILL.sidebar);
await app.evaluate(() => window.QUILL.sidebar.showModule('impro', { sequence: false }));
if (process.env.GLASS) await app.evaluate((l) => window.QUILL.glass.set(l, { hold: true }), Number(process.env.GLASS));
await app.setInputFiles('#vazazFile', jpegPath);
await app.waitForFunction(() => window.QUILL.vazaz.state().dither);
await app.waitForTimeout(1000);
await app.addScriptTag({ content: DITHER_PROBE });
const dither = await app.evaluate((runs) => window.__measureDither(runs), RUNS);
dither.ascii = await app.evaluate(([runs, b64]) => window.__measureAscii(runs, Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))), [RUNS, jpeg.toString('base64')]);
await browser.close();

// Our side of ASCII and EXTRACT, run in a page that holds the bundle (`window.bench`), the
// photograph's bytes (`window.jpeg`) and the photograph as a file chosen on disk (`#disk`).
async function measureOurs(runs) {
  const { asciiArt, rampChars, extractPalette, analysisImage, decodeReduced, buildPaletteSync, utils, kernel, cells } = window.bench;
  const file = () => new Blob([window.jpeg], { type: 'image/jpeg' });
  // The page's worker's way: the size from the JPEG header, the reduced decode, the copy.
  const reduced = async () => {
    const r = await decodeReduced(file());
    if (!r) throw new Error('no reduced decode in this browser');
    return { small: analysisImage(r.image, undefined, cells), own: r.own };
  };
  const decode = async () => {
    const bitmap = await createImageBitmap(new Blob([window.jpeg], { type: 'image/jpeg' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    return ctx.getImageData(0, 0, canvas.width, canvas.height);
  };
  const out = { decode: [], ascii: [], asciiAll: [], extract: [], extractAll: [], imageq: [], fullAscii: [], fullExtract: [], reducedDecode: [], ownAll: [], ownDecode: [], wasmAll: [], wasmDecode: [], wasmFirst: 0 };
  let rows = 0, palette = [], iqPalette = [], fullRows = 0, fullPalette = [];
  for (let i = 0; i < runs; i++) {
    let t = performance.now();
    let r = await reduced();
    const dt = performance.now() - t;
    out.reducedDecode.push(dt);
    rows = asciiArt(r.small, { cols: 220, ramp: rampChars('classic'), shape: r.own, cells }).rows;
    out.asciiAll.push(performance.now() - t);
    out.ascii.push(out.asciiAll.at(-1) - dt);
    t = performance.now();
    r = await reduced();
    palette = extractPalette(r.small, 16).map((c) => c.rgb);
    out.extractAll.push(performance.now() - t);
    out.extract.push(out.extractAll.at(-1) - dt);
  }
  // Our own reduced decoder: with its WebAssembly loops, as the worker runs it, and with the
  // script's own. The WebAssembly runs first, so that its first run is a first run.
  for (const [opts, all, dec] of [[{ kernel }, out.wasmAll, out.wasmDecode], [{}, out.ownAll, out.ownDecode]]) {
    for (let i = 0; i < runs; i++) {
      const t = performance.now();
      const r = await decodeReduced(file(), { platform: false, ...opts });
      if (!r || r.by !== 'own') throw new Error('our reduced decoder did not take the photograph');
      const small = analysisImage(r.image, undefined, cells);
      dec.push(performance.now() - t);
      asciiArt(small, { cols: 220, ramp: rampChars('classic'), shape: r.own, cells });
      all.push(performance.now() - t);
    }
  }
  for (let i = 0; i < runs; i++) {
    let t = performance.now();
    const img = await decode();
    const decoded = performance.now() - t;
    out.decode.push(decoded);
    t = performance.now();
    fullRows = asciiArt(img, { cols: 220, ramp: rampChars('classic') }).rows;
    out.fullAscii.push(decoded + performance.now() - t);
    t = performance.now();
    fullPalette = extractPalette(img, 16).map((c) => c.rgb);
    out.fullExtract.push(decoded + performance.now() - t);
  }
  // image-q is far slower: fewer runs.
  const img = await decode();
  for (let i = 0; i < Math.min(runs, 2); i++) {
    const t = performance.now();
    const container = utils.PointContainer.fromImageData(img);
    const p = buildPaletteSync([container], { colors: 16 });
    out.imageq.push(out.decode[0] + performance.now() - t);
    iqPalette = p.getPointContainer().getPointArray().map((pt) => [pt.r, pt.g, pt.b]);
  }
  // Where the time of a run goes that jp2a does not pay: reading the file's bytes into the page
  // (the engine hands them over from its browser process), and the same art from bytes already
  // in memory, the worker's way (the platform's scaled decode) and with our decoder.
  const disk = document.getElementById('disk').files[0];
  Object.assign(out, { readDisk: [], readBlob: [], bytesAll: [], bytesWasm: [] });
  for (let i = 0; i < runs; i++) {
    let t = performance.now();
    const bytes = await disk.arrayBuffer();
    out.readDisk.push(performance.now() - t);
    t = performance.now();
    await file().arrayBuffer();
    out.readBlob.push(performance.now() - t);
    for (const [opts, list] of [[{}, out.bytesAll], [{ platform: false, kernel }, out.bytesWasm]]) {
      t = performance.now();
      const r = await decodeReduced(bytes.slice(0), opts);
      asciiArt(analysisImage(r.image, undefined, cells), { cols: 220, ramp: rampChars('classic'), shape: r.own, cells });
      list.push(performance.now() - t);
    }
  }
  return { ...out, rows, palette, iqPalette, fullRows, fullPalette };
}

// ---- DITHER in the host's engine: WebKitGTK under Xvfb, compositing as the host picks it here --
async function ditherInWebKit() {
  if (!existsSync(VIEW)) return { error: `${path.relative(ROOT, VIEW)} is missing (make bench-vazaz builds it)` };
  const desktop = await startDesktop();
  const home = mkdtempSync(path.join(tmpdir(), 'bench-vazaz-home-'));
  const probeFile = path.join(home, 'probe.js');
  // The view has no host bridge: the probe says what the host says on this machine, that the
  // view draws in software, so the page starts and stays within the glass levels the host's would.
  const cfg = { jpeg: jpeg.toString('base64'), runs: RUNS, settleMs: Number(process.env.SETTLE_MS || 1000), css: process.env.CSS || '', hostCompositing: 'software', ...(process.env.GLASS ? { glass: Number(process.env.GLASS) } : {}) };
  writeFileSync(probeFile, `window.__QVAZAZ = ${JSON.stringify(cfg)};\n${DITHER_PROBE}`);
  // This machine has no GPU: the host takes the non-accelerated path, and so does this view.
  const env = { ...desktop.env, HOME: home, XDG_CACHE_HOME: path.join(home, 'cache'), XDG_DATA_HOME: path.join(home, 'data'), WEBKIT_DISABLE_DMABUF_RENDERER: '1' };
  const proc = spawn(VIEW, [PAGE_URL, probeFile, 'never'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    return await new Promise((resolve) => {
      const timer = setTimeout(() => resolve({ error: 'timed out' }), SLOW);
      const onLine = (line) => {
        const at = line.indexOf('QVAZAZ {');
        if (at < 0) return;
        clearTimeout(timer);
        resolve(JSON.parse(line.slice(at + 7)));
      };
      eachLine(proc.stdout, onLine);
      eachLine(proc.stderr, onLine);
    });
  } finally {
    proc.kill('SIGKILL');
    await desktop.stop();
    rmSync(home, { recursive: true, force: true });
  }
}
const ditherWebKit = await ditherInWebKit();

// ---- colour error -----------------------------------------------------------------------------
function meanError(palette) {
  const labs = palette.map((c) => rgbToLab(...c));
  const cache = new Map();
  let sum = 0, n = 0;
  // Every 7th pixel (≈ 300,000): CIEDE2000 to the nearest palette colour.
  for (let p = 0; p < W * H; p += 7) {
    const i = p * 3;
    const key = (decoded[i] << 16) | (decoded[i + 1] << 8) | decoded[i + 2];
    let e = cache.get(key);
    if (e === undefined) {
      const lab = rgbToLab(decoded[i], decoded[i + 1], decoded[i + 2]);
      e = Math.min(...labs.map((q) => deltaE2000(lab, q)));
      cache.set(key, e);
    }
    sum += e;
    n++;
  }
  return sum / n;
}
const median = (xs) => [...xs].sort((a, b) => a - b)[xs.length >> 1];
const row = (name, value, base, goal) => console.log(`  ${name.padEnd(44)} ${value.padStart(12)}   ${base.padStart(12)}   ${goal}`);
// The ASCII and EXTRACT figures of our side in one engine, beside jp2a's and ImageMagick's.
function reportOurs(engine, ours) {
  if (ours.error) { console.log(`ASCII and EXTRACT in ${engine}: ${ours.error}\n`); return; }
  const err = { ours: meanError(ours.palette), full: meanError(ours.fullPalette), im: meanError(imPalette), iq: meanError(ours.iqPalette) };


  console.log(`ASCII in ${engine}, 220 columns, decode included (best of ${RUNS})           ours           jp2a   ratio (goal ≥ 2×)`);
  row(`ours ${220} × ${ours.rows}, jp2a 220 × ${jp2aRows}`, ms(best(ours.asciiAll)), ms(best(jp2aTimes)), `${(best(jp2aTimes) / best(ours.asciiAll)).toFixed(2)}× faster`);
  console.log(`  (ours: size + reduced decode + reduced copy ${ms(best(ours.reducedDecode))}, art ${ms(best(ours.ascii))})`);
  row('ours with our own reduced decoder, WebAssembly', ms(best(ours.wasmAll)), ms(best(jp2aTimes)), `${(best(jp2aTimes) / best(ours.wasmAll)).toFixed(2)}× faster`);
  console.log(`  (read, our reduced decode and copy ${ms(best(ours.wasmDecode))}; the first run ${ms(ours.wasmAll[0])})`);
  row('ours with our own reduced decoder, script only', ms(best(ours.ownAll)), ms(best(jp2aTimes)), `${(best(jp2aTimes) / best(ours.ownAll)).toFixed(2)}× faster`);
  console.log(`  (read, our reduced decode and copy ${ms(best(ours.ownDecode))})`);
  row(`ours from a full decode, 220 × ${ours.fullRows}`, ms(best(ours.fullAscii)), ms(best(jp2aTimes)), `${(best(jp2aTimes) / best(ours.fullAscii)).toFixed(2)}× faster`);
  console.log(`  (full decode and read-back ${ms(best(ours.decode))})`);
  row('ours from the bytes in memory (read excluded)', ms(best(ours.bytesAll)), ms(best(jp2aTimes)), `${(best(jp2aTimes) / best(ours.bytesAll)).toFixed(2)}× faster`);
  row('  the same with our own decoder, WebAssembly', ms(best(ours.bytesWasm)), ms(best(jp2aTimes)), `${(best(jp2aTimes) / best(ours.bytesWasm)).toFixed(2)}× faster`);
  console.log(`  (reading the file's bytes alone: a file on disk ${ms(best(ours.readDisk))}, median ${ms(median(ours.readDisk))}; a Blob made in the page ${ms(best(ours.readBlob))}, median ${ms(median(ours.readBlob))})`);
  console.log('');

  console.log(`EXTRACT in ${engine}, 16 colours, decode included          time  mean ΔE00   time ratio   ΔE ratio (ours ÷ theirs)`);
  const ex = (name, t, e) => console.log(`  ${name.padEnd(44)} ${ms(t).padStart(10)} ${e.toFixed(2).padStart(9)}   ${(t / best(ours.extractAll)).toFixed(2).padStart(8)}×   ${(err.ours / e).toFixed(3).padStart(8)}`);
  ex(`ours (k-means in CIELAB), ${ours.palette.length} colours`, best(ours.extractAll), err.ours);
  ex(`ours from a full decode, ${ours.fullPalette.length} colours`, best(ours.fullExtract), err.full);
  ex(`ImageMagick -colors 16 +dither, ${imPalette.length} colours`, best(imTimes), err.im);
  ex(`image-q 4.0.0 (Wu, default), ${ours.iqPalette.length} colours`, best(ours.imageq), err.iq);
  console.log(`  goal: ΔE ratio ≤ 1 against both, ImageMagick's time ≥ 5× ours (it is ${(best(imTimes) / best(ours.extractAll)).toFixed(1)}×)\n`);
}
reportOurs('the real host (WebKitGTK)', oursHost);
reportOurs('Chromium', ours);
for (const [engine, d] of [['WebKitGTK, the host\'s engine', ditherWebKit], ['Chromium', dither]]) {
  if (!d.ascii) continue;
  row(`the page in ${engine}: load → art on screen`, ms(best(d.ascii.times)), ms(best(jp2aTimes)), `${(best(jp2aTimes) / best(d.ascii.times)).toFixed(2)}× faster`);
  console.log(`  (median ${ms(median(d.ascii.times))} of ${d.ascii.times.length}; from the reduced decode ${d.ascii.reduced} times)`);
}
console.log('');


function ditherReport(engine, d) {
  if (d.error) { console.log(`DITHER in ${engine}: ${d.error}`); return; }
  const sorted = [...d.times].sort((a, b) => a - b);
  const jobs = [...d.jobs].sort((a, b) => a - b);
  const held = process.env.GLASS ? 'held' : 'as the page chose it';
  console.log(`DITHER on the page in ${engine}, default settings (${d.onWorker ? 'on the worker' : 'ON THE PAGE THREAD: no worker'}; glass ${d.glass}, ${held})`);
  console.log(`  input → pixels on screen: best ${ms(sorted[0])}, median ${ms(sorted[sorted.length >> 1])} of ${sorted.length}   goal ≤ 50 ms`);
  console.log(`  of which input → pixels written (the job on the worker and back): best ${ms(jobs[0])}, median ${ms(jobs[jobs.length >> 1])}; the rest waits for the frame`);
  const long = d.long ? `${d.long.length} long tasks over 50 ms (longest ${ms(Math.max(0, ...d.long))}), ` : '';
  console.log(`  slider dragged 2 s: ${long}${d.stalls.length} page-thread stalls over 50 ms (longest ${ms(Math.max(0, ...d.stalls))})   goal: none`);
  console.log(`  (the same 2 s left alone just before: ${d.idleStalls.length} stalls over 50 ms, longest ${ms(Math.max(0, ...d.idleStalls))})`);
}
ditherReport('WebKitGTK (the host\'s engine, non-accelerated, Xvfb)', ditherWebKit);
ditherReport('Chromium (headless, software)', dither);
