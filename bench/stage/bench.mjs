#!/usr/bin/env node
// The shared stage against Debian's ImageMagick on one 1920 × 1080 photograph-like
// image: Bayer 8×8 (-ordered-dither o8x8 at the same level count) and
// Floyd–Steinberg remapped to the same two colours. Prints megapixels per second
// for both and ours ÷ theirs, then where our time goes.
//
// ImageMagick is timed with its own -bench loop (no process start-up). Each of
// its iterations also reads and writes the raw RGBA file, so the same loop is
// timed without the operation and that cost is taken off: "op only" is the
// operation alone, the fairest figure for ImageMagick. Ours is the stage call
// alone (it allocates its output image; no file I/O). Each figure is the best
// of several runs, since other work on the machine only ever makes a run slower.

import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { loadavg, cpus } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { applyStage, STAGE_DEFAULTS } from '../../page/stage/stage.js';
import { bayerMatrix } from '../../page/stage/bayer.js';
import { orderedLevelTable, levelValues } from '../../page/stage/levels.js';
import { toneColours, packOpaque, parseColour } from '../../page/stage/palette.js';
import { orderedTone, orderedRgb } from '../../page/stage/ordered.js';
import { floydTone } from '../../page/stage/floyd.js';
import { photoLikeImage } from './test-image.mjs';

const CONVERT = '/usr/bin/convert';
const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const WORK = path.join(ROOT, 'build/bench/stage');
const W = 1920;
const H = 1080;
const MP = (W * H) / 1e6;
const RUNS = Number(process.env.BENCH_RUNS || 15);
const IM_ITERATIONS = Number(process.env.BENCH_IM_ITERATIONS || 8);

if (!existsSync(CONVERT)) {
  console.error(`bench-stage: ${CONVERT} not found: install Debian's imagemagick (tools/install-deps.sh does)`);
  process.exit(1);
}

/** Best and median wall time of `fn` in ms, after warming up. */
function timeOurs(fn) {
  for (let i = 0; i < 3; i++) fn();
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const t = performance.now();
    fn();
    times.push(performance.now() - t);
  }
  times.sort((a, b) => a - b);
  return { best: times[0], median: times[times.length >> 1] };
}

/** ImageMagick's seconds per iteration for one argument list, per thread count, from -bench. */
function timeTheirs(ops, input) {
  const args = ['-bench', String(IM_ITERATIONS), '-size', `${W}x${H}`, '-depth', '8', `rgba:${input}`, ...ops, `rgba:${path.join(WORK, 'out.rgba')}`];
  const run = spawnSync(CONVERT, args, { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`convert ${args.join(' ')} failed:\n${run.stderr}`);
  const text = run.stdout + run.stderr; // -bench reports on stderr
  const perThreads = {};
  for (const m of text.matchAll(/Performance\[(\d+)\]: \d+i ([\d.]+)ips/g)) perThreads[m[1]] = 1 / Number(m[2]);
  if (!Object.keys(perThreads).length) throw new Error(`no -bench figures from convert:\n${text}`);
  return perThreads;
}

function bestOfTheirs(ops, input, repeats = 3) {
  let best = null;
  for (let r = 0; r < repeats; r++) {
    const t = timeTheirs(ops, input);
    best = best ? Object.fromEntries(Object.entries(t).map(([k, v]) => [k, Math.min(v, best[k] ?? v)])) : t;
  }
  return best;
}

const mps = (ms) => MP / (ms / 1000);
const fmt = (x, w = 8) => x.toFixed(1).padStart(w);

mkdirSync(WORK, { recursive: true });
const image = photoLikeImage(W, H);
const input = path.join(WORK, 'photo.rgba');
writeFileSync(input, image.data);
const paletteFile = path.join(WORK, 'duotone.png');
execFileSync(CONVERT, ['-size', '1x1', `xc:${STAGE_DEFAULTS.color}`, `xc:${STAGE_DEFAULTS.bg}`, '+append', paletteFile]);
execFileSync(CONVERT, ['-size', `${W}x${H}`, '-depth', '8', `rgba:${input}`, path.join(WORK, 'photo.png')]);

console.log(`bench-stage: ${W} × ${H} (${MP.toFixed(2)} MP) photograph-like image, ${path.relative(ROOT, path.join(WORK, 'photo.png'))}`);
console.log(`node ${process.version}, ${execFileSync(CONVERT, ['-version'], { encoding: 'utf8' }).split('\n')[0]}`);
console.log(`${cpus().length} cores, load average ${loadavg().map((l) => l.toFixed(2)).join(' ')} (other work slows both sides)\n`);

const cases = [
  {
    name: 'Bayer 8×8, 2 levels per channel',
    ours: { dither: 'bayer8', palette: 'rgb', levels: 2 },
    theirs: ['-ordered-dither', 'o8x8,2'],
  },
  {
    name: 'Floyd–Steinberg to COLOR + BG',
    ours: { dither: 'floyd', palette: 'duo', levels: 2 },
    theirs: ['-dither', 'FloydSteinberg', '-remap', paletteFile],
  },
];

const io = bestOfTheirs([], input);
const rows = [];
for (const c of cases) {
  const ours = timeOurs(() => applyStage(image, c.ours));
  const theirs = bestOfTheirs(c.theirs, input);
  rows.push({ c, ours, theirs });
}

const threadCounts = Object.keys(io);
console.log('MP/s (best run; ours median in brackets)');
const head = ['case'.padEnd(34), 'ours'.padStart(8), ''.padStart(9)];
for (const t of threadCounts) head.push(`IM ${t}T op`.padStart(10), `IM ${t}T all`.padStart(11), `÷op`.padStart(6), `÷all`.padStart(6));
console.log(head.join(' '));
for (const { c, ours, theirs } of rows) {
  const line = [c.name.padEnd(34), fmt(mps(ours.best)), `(${mps(ours.median).toFixed(1)})`.padStart(9)];
  for (const t of threadCounts) {
    const opOnly = Math.max(theirs[t] - io[t], 1e-6);
    const oursRate = mps(ours.best);
    line.push(fmt(MP / opOnly, 10), fmt(MP / theirs[t], 11), (oursRate / (MP / opOnly)).toFixed(2).padStart(6), (oursRate / (MP / theirs[t])).toFixed(2).padStart(6));
  }
  console.log(line.join(' '));
}
console.log(`\nIM ${threadCounts.map((t) => `${t}T`).join('/')} = ImageMagick with that many threads; "op" takes off its raw read + write (${threadCounts.map((t) => `${(io[t] * 1000).toFixed(1)} ms`).join(' / ')} per iteration), "all" keeps it.`);
console.log('÷ = ours ÷ theirs; above 1.00 the stage is faster. Ours runs on one thread.\n');

// Where our time goes: the same work split into its parts.
const n = W * H;
const copyFloor = timeOurs(() => {
  const out = new Uint8ClampedArray(n * 4);
  const out32 = new Uint32Array(out.buffer);
  const src = image.data;
  for (let i = 0, j = 0; i < n; i++, j += 4) out32[i] = src[j] | (src[j + 1] << 8) | (src[j + 2] << 16) | (src[j + 3] << 24);
});
const bayer = bayerMatrix(8);
const tableBuild = timeOurs(() => orderedLevelTable(bayer, 2));
const valueTable = orderedLevelTable(bayer, 2).map((k) => levelValues(2)[k]);
const rgbLoop = timeOurs(() => orderedRgb(image.data, new Uint8ClampedArray(n * 4), W, H, valueTable, 8));
const words = packOpaque(toneColours('duo', 2, parseColour(STAGE_DEFAULTS.color), parseColour(STAGE_DEFAULTS.bg)));
const toneLoop = timeOurs(() => orderedTone(image.data, new Uint8ClampedArray(n * 4), W, H, orderedLevelTable(bayer, 2), 8, words));
const floydLoop = timeOurs(() => floydTone(image.data, new Uint8ClampedArray(n * 4), W, H, 2, words));
const floydRgbStage = timeOurs(() => applyStage(image, { dither: 'floyd', palette: 'rgb', levels: 2 }));
const alloc = timeOurs(() => new Uint8ClampedArray(n * 4));

const ms = (t) => `${t.best.toFixed(2).padStart(7)} ms`;
const per = (t) => `${((t.best * 1e6) / n).toFixed(2)} ns/px`;
console.log('Where the stage\'s time goes (best run):');
console.log(`  output allocation (8.3 MB, zeroed)            ${ms(alloc)}`);
console.log(`  memory floor: read RGBA, write one word a px  ${ms(copyFloor)}  ${per(copyFloor)}`);
console.log(`  Bayer 8×8 level table (64 × 256 entries)      ${ms(tableBuild)}`);
console.log(`  Bayer 8×8 loop, Full RGB (3 lookups a px)     ${ms(rgbLoop)}  ${per(rgbLoop)}`);
console.log(`  Bayer 8×8 loop, Duotone (luma + 1 lookup)     ${ms(toneLoop)}  ${per(toneLoop)}`);
console.log(`  Floyd–Steinberg loop, Duotone (1 error/px)    ${ms(floydLoop)}  ${per(floydLoop)}`);
console.log(`  Floyd–Steinberg stage, Full RGB (3 errors/px) ${ms(floydRgbStage)}  ${per(floydRgbStage)}`);
