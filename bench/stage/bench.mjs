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
// of several batches, since other work on the machine only ever makes a run slower.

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
const BATCHES = Number(process.env.BENCH_BATCHES || 3);
const IM_ITERATIONS = Number(process.env.BENCH_IM_ITERATIONS || 8);

if (!existsSync(CONVERT)) {
  console.error(`bench-stage: ${CONVERT} not found: install Debian's imagemagick (tools/install-deps.sh does)`);
  process.exit(1);
}

/** One batch of our calls: average wall and CPU milliseconds per call. */
function oursBatch(fn) {
  const cpu = process.cpuUsage();
  const t = performance.now();
  for (let i = 0; i < IM_ITERATIONS; i++) fn();
  const wall = (performance.now() - t) / IM_ITERATIONS;
  const used = process.cpuUsage(cpu);
  return { wall, cpu: (used.user + used.system) / 1000 / IM_ITERATIONS };
}

const convertArgs = (ops, input) =>
  ['-bench', String(IM_ITERATIONS), '-size', `${W}x${H}`, '-depth', '8', `rgba:${input}`, ...ops, `rgba:${path.join(WORK, 'out.rgba')}`];

/** ImageMagick's wall milliseconds per iteration for each thread count, from its -bench loop. */
function theirsWall(ops, input) {
  const run = spawnSync(CONVERT, convertArgs(ops, input), { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`convert ${ops.join(' ')} failed:\n${run.stderr}`);
  const text = run.stdout + run.stderr; // -bench reports on stderr
  const perThreads = {};
  for (const m of text.matchAll(/Performance\[(\d+)\]: \d+i ([\d.]+)ips/g)) perThreads[m[1]] = 1000 / Number(m[2]);
  if (!Object.keys(perThreads).length) throw new Error(`no -bench figures from convert:\n${text}`);
  return perThreads;
}

/** ImageMagick on one thread: CPU milliseconds per iteration, from bash's `times` for its child. */
function theirsCpu(ops, input) {
  const run = spawnSync('bash', ['-c', '"$@" >/dev/null 2>&1 || exit 1; times', 'bench', CONVERT, '-limit', 'thread', '1', ...convertArgs(ops, input)], { encoding: 'utf8' });
  const children = run.stdout.trim().split('\n')[1] || '';
  const seconds = [...children.matchAll(/(\d+)m([\d.]+)s/g)].map((m) => Number(m[1]) * 60 + Number(m[2]));
  if (run.status !== 0 || seconds.length !== 2) throw new Error(`convert ${ops.join(' ')} failed or gave no times:\n${run.stdout}${run.stderr}`);
  return ((seconds[0] + seconds[1]) * 1000) / IM_ITERATIONS;
}

const minInto = (best, key, value) => { best[key] = Math.min(best[key] ?? Infinity, value); };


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

// Interleaved, so that each side and the I/O baseline meet the same load; the
// best of BATCHES rounds is kept for every figure.
const io = {};
const results = cases.map(() => ({ ours: {}, theirs: {} }));
for (let round = 0; round < BATCHES; round++) {
  for (const [t, ms] of Object.entries(theirsWall([], input))) minInto(io, `wall${t}`, ms);
  minInto(io, 'cpu', theirsCpu([], input));
  cases.forEach((c, k) => {
    const r = results[k];
    if (round === 0) for (let i = 0; i < 3; i++) applyStage(image, c.ours); // warm up
    const ours = oursBatch(() => applyStage(image, c.ours));
    minInto(r.ours, 'wall', ours.wall);
    minInto(r.ours, 'cpu', ours.cpu);
    for (const [t, ms] of Object.entries(theirsWall(c.theirs, input))) minInto(r.theirs, `wall${t}`, ms);
    minInto(r.theirs, 'cpu', theirsCpu(c.theirs, input));
  });
}

const rate = (ms) => MP / (ms / 1000);
const col = (x, w) => x.toFixed(1).padStart(w);
const ratio = (x) => x.toFixed(2).padStart(6);
const threadCounts = Object.keys(io).filter((k) => k.startsWith('wall')).map((k) => k.slice(4));

console.log(`Wall clock, MP/s (best of ${BATCHES} rounds of ${IM_ITERATIONS} calls; ours on one thread)`);
const head = ['case'.padEnd(34), 'ours'.padStart(7)];
for (const t of threadCounts) head.push(`IM ${t}T op`.padStart(10), `÷`.padStart(6), `IM ${t}T all`.padStart(11), `÷`.padStart(6));
console.log(head.join(' '));
cases.forEach((c, k) => {
  const { ours, theirs } = results[k];
  const line = [c.name.padEnd(34), col(rate(ours.wall), 7)];
  for (const t of threadCounts) {
    const op = rate(Math.max(theirs[`wall${t}`] - io[`wall${t}`], 1e-3));
    const all = rate(theirs[`wall${t}`]);
    line.push(col(op, 10), ratio(rate(ours.wall) / op), col(all, 11), ratio(rate(ours.wall) / all));
  }
  console.log(line.join(' '));
});
console.log(`  "op": ImageMagick's time less its raw read + write (${threadCounts.map((t) => `${io[`wall${t}`].toFixed(1)} ms at ${t}T`).join(', ')}); "all": with them.`);

console.log(`\nCPU time on one core, MP/s (steadier than the wall clock when the machine is busy)`);
console.log(['case'.padEnd(34), 'ours'.padStart(7), 'IM op'.padStart(10), '÷'.padStart(6)].join(' '));
cases.forEach((c, k) => {
  const { ours, theirs } = results[k];
  const op = rate(Math.max(theirs.cpu - io.cpu, 1e-3));
  console.log([c.name.padEnd(34), col(rate(ours.cpu), 7), col(op, 10), ratio(rate(ours.cpu) / op)].join(' '));
});
console.log(`  ImageMagick limited to one thread; its read + write (${io.cpu.toFixed(1)} ms CPU) taken off.`);
console.log('÷ = ours ÷ theirs: above 1.00 the stage is faster.\n');

// Where our time goes: the same work split into its parts.
function timeOurs(fn) {
  for (let i = 0; i < 3; i++) fn();
  let best = Infinity;
  for (let b = 0; b < BATCHES; b++) best = Math.min(best, oursBatch(fn).wall);
  return { best };
}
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
console.log('Where the stage\'s time goes (best batch):');
console.log(`  output allocation (8.3 MB, zeroed)            ${ms(alloc)}`);
console.log(`  memory floor: read RGBA, write one word a px  ${ms(copyFloor)}  ${per(copyFloor)}`);
console.log(`  Bayer 8×8 level table (64 × 256 entries)      ${ms(tableBuild)}`);
console.log(`  Bayer 8×8 loop, Full RGB (3 lookups a px)     ${ms(rgbLoop)}  ${per(rgbLoop)}`);
console.log(`  Bayer 8×8 loop, Duotone (luma + 1 lookup)     ${ms(toneLoop)}  ${per(toneLoop)}`);
console.log(`  Floyd–Steinberg loop, Duotone (1 error/px)    ${ms(floydLoop)}  ${per(floydLoop)}`);
console.log(`  Floyd–Steinberg stage, Full RGB (3 errors/px) ${ms(floydRgbStage)}  ${per(floydRgbStage)}`);
