#!/usr/bin/env node
// GIF encoding, ours against gif.js 0.2.0, on the same 24 dithered 480×480
// frames: wall time and bytes, median of a few runs each, side by side.
// Both run in Chromium with two workers; gif.js at quality 10 as it ships.
// Two figures: cold (every GIF starts its workers) and warm (a second GIF on
// workers an earlier one started), each encoder in its fastest setup for each.
import { chromium } from 'playwright-core';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { cpus, loadavg } from 'node:os';
import omggif from 'omggif';
import { ROOT } from '../../tests/e2e/lib/browser.mjs';
import { buildGifEncoder } from '../../tools/build-gif-encoder.mjs';
import { defaultRenderFrames, syntheticFrames } from './frames.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 3);
const ORIGIN = 'http://bench.invalid';

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const input = process.env.BENCH_FRAMES === 'synthetic' ? syntheticFrames() : await defaultRenderFrames();
  const { width, height, frames } = input;
  console.log(`bench-gif: ${frames.length} frames ${width}×${height} from ${input.source}`);

  const encoderPath = path.join(ROOT, 'build/gen/gif-encoder.js');
  await buildGifEncoder(encoderPath);
  const files = {
    '/': { type: 'text/html', body: '<!doctype html><title>bench</title>' },
    '/gif-encoder.js': { type: 'text/javascript', body: readFileSync(encoderPath) },
    '/gif.js': { type: 'text/javascript', body: readFileSync(path.join(ROOT, 'node_modules/gif.js/dist/gif.js')) },
    '/gif.worker.js': { type: 'text/javascript', body: readFileSync(path.join(ROOT, 'node_modules/gif.js/dist/gif.worker.js')) },
    '/frames.bin': { type: 'application/octet-stream', body: Buffer.concat(frames.map((f) => Buffer.from(f.buffer, f.byteOffset, f.length))) },
  };

  const browser = await chromium.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'] });
  try {
    const context = await browser.newContext();
    await context.route(/.*/, (route) => {
      const url = new URL(route.request().url());
      const file = url.origin === ORIGIN && files[url.pathname];
      return file ? route.fulfill({ status: 200, contentType: file.type, body: file.body }) : route.abort();
    });
    const page = await context.newPage();
    await page.goto(`${ORIGIN}/`);
    await page.addScriptTag({ url: '/gif-encoder.js' });
    await page.addScriptTag({ url: '/gif.js' });
    await page.evaluate(async ({ width, height, count }) => {
      const all = new Uint8ClampedArray(await (await fetch('/frames.bin')).arrayBuffer());
      const size = width * height * 4;
      window.benchFrames = Array.from({ length: count }, (_, i) => all.slice(i * size, (i + 1) * size));
    }, { width, height, count: frames.length });

    // cold: a fresh set of workers for every GIF (spawn, script parse, cold code
    // all on the clock); warm: the page's pool, started by an earlier GIF.
    const runOurs = (mode) => page.evaluate(async ({ width, height, delayCs, palette, mode }) => {
      const copies = window.benchFrames.map((f) => f.slice()); // ours takes the buffers over; copy outside the clock
      const t0 = performance.now();
      const encoder = new QuillGif.GifEncoder({ width, height, delayCs, palette, workers: 2, pool: mode === 'cold' ? null : undefined });
      for (const f of copies) encoder.addFrame(f);
      const blob = await encoder.finish();
      const ms = performance.now() - t0;
      return { ms, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
    }, { width, height, delayCs: input.delayCs, palette: input.palette, mode });

    // gif.js starts its workers per GIF instance, so cold is a new instance each
    // time; warm reuses one instance (its workers stay free between renders),
    // the fastest way it can make a second GIF.
    /* global GIF -- gif.js, loaded into the benchmark's page */
    const runGifJs = (mode) => page.evaluate(async ({ width, height, delayCs, mode }) => {
      const images = window.benchFrames.map((f) => new ImageData(f.slice(), width, height));
      const t0 = performance.now();
      let gif = mode === 'warm' ? window.warmGif : null;
      // gif.js keeps its free workers but never clears `running` after a GIF; a fresh frame list and the flag reset let it go again.
      if (gif) { gif.frames = []; gif.running = false; }
      else gif = new GIF({ workers: 2, quality: 10, width, height, workerScript: '/gif.worker.js' });
      for (const im of images) gif.addFrame(im, { delay: delayCs * 10 });
      const blob = await new Promise((resolve) => { gif.once('finished', resolve); gif.render(); });
      const ms = performance.now() - t0;
      if (mode === 'warm') window.warmGif = gif;
      else gif.abort();
      return { ms, bytes: Array.from(new Uint8Array(await blob.arrayBuffer())) };
    }, { width, height, delayCs: input.delayCs, mode });

    // One untimed run of each first: the page thread's own code is warm for
    // both figures, and the warm pools exist.
    await runOurs('warm');
    await runGifJs('warm');
    const results = {};
    for (const mode of ['cold', 'warm']) {
      const ours = [];
      const theirs = [];
      for (let i = 0; i < RUNS; i++) {
        ours.push(await runOurs(mode));
        theirs.push(await runGifJs(mode));
        process.stdout.write(`  ${mode} run ${i + 1}/${RUNS}: ours ${ours.at(-1).ms.toFixed(0)} ms, gif.js ${theirs.at(-1).ms.toFixed(0)} ms\n`);
      }
      results[mode] = { ours, theirs };
    }
    report(results, frames.length);
  } finally {
    await browser.close();
  }
}

function check(name, bytes, count) {
  const reader = new omggif.GifReader(Uint8Array.from(bytes));
  if (reader.numFrames() !== count) throw new Error(`${name}: decodes to ${reader.numFrames()} frames, expected ${count}`);
}

function trailingZeros(bytes) {
  let n = 0;
  for (let i = bytes.length - 1; i >= 0 && bytes[i] === 0; i--) n++;
  return n;
}

function report(results, count) {
  const row = (label, ms, bytes, note = '') => `  ${label.padEnd(40)} ${ms.padStart(12)} ${bytes.padStart(14)}  ${note}`;
  console.log(`\nGIF encoding, median of ${RUNS} runs (both in Chromium, 2 workers; load average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores)`);
  console.log(row('', 'wall ms', 'bytes'));
  const speeds = {};
  for (const [mode, { ours, theirs }] of Object.entries(results)) {
    check(`ours (${mode})`, ours[0].bytes, count);
    check(`gif.js (${mode})`, theirs[0].bytes, count);
    const oursMs = median(ours.map((r) => r.ms));
    const theirMs = median(theirs.map((r) => r.ms));
    const oursBytes = ours[0].bytes.length;
    const theirBytes = theirs[0].bytes.length;
    const zeros = trailingZeros(theirs[0].bytes);
    speeds[mode] = { speed: theirMs / oursMs, smaller: oursBytes <= theirBytes };
    const oursBest = Math.min(...ours.map((r) => r.ms));
    const theirBest = Math.min(...theirs.map((r) => r.ms));
    console.log(`\n  ${mode === 'cold' ? 'COLD — workers started for each GIF' : 'WARM — workers started by an earlier GIF'}`);
    console.log(row(`gif.js 0.2.0 (quality 10${mode === 'warm' ? ', reused instance' : ''})`, theirMs.toFixed(0), theirBytes.toLocaleString('en-US'), zeros ? `(${zeros.toLocaleString('en-US')} zero bytes after the trailer)` : ''));
    console.log(row(`ours (${mode === 'warm' ? 'page pool' : 'fresh workers'})`, oursMs.toFixed(0), oursBytes.toLocaleString('en-US'), ours[0].bytes.at(-1) === 0x3b ? '(ends with the 0x3B trailer)' : '(DOES NOT END WITH THE TRAILER)'));
    console.log(row('ratio (gif.js / ours)', `${speeds[mode].speed.toFixed(1)}× faster`, `${(theirBytes / oursBytes).toFixed(2)}× smaller`));
    console.log(row('best of the runs: gif.js / ours', `${theirBest.toFixed(0)} / ${oursBest.toFixed(0)}`, '', `${(theirBest / oursBest).toFixed(1)}× faster`));
  }
  console.log('\n  goal: at least 20× faster and no larger');
  for (const [mode, { speed, smaller }] of Object.entries(speeds)) {
    console.log(`    ${mode}: ${speed.toFixed(1)}× → ${speed >= 20 && smaller ? 'MET' : 'NOT MET'}`);
  }
}

main().catch((err) => { console.error(`bench-gif: ${err.stack || err.message}`); process.exit(1); });
