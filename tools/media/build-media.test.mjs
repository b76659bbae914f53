// The media build as the page build uses it: reproducible output, skipping work that is
// current, repairing what is missing or altered, and refusing clearly without `lame`.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync, mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildMedia } from './build-media.mjs';
import { MEDIA } from './media-list.mjs';
import { creditPixels, LOGO_CROP_RADIUS, LOGO_SIZE } from './logo-gif.mjs';

const SCRIPT = fileURLToPath(new URL('./build-media.mjs', import.meta.url));
const NAMES = MEDIA.map((m) => m.name);
const digest = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');
const quiet = { log: () => {} };

describe('buildMedia', () => {
  let first;
  let second;
  before(async () => {
    first = mkdtempSync(join(tmpdir(), 'media-a-'));
    second = mkdtempSync(join(tmpdir(), 'media-b-'));
    await buildMedia(first, quiet);
    await buildMedia(second, quiet);
  });
  after(() => {
    rmSync(first, { recursive: true, force: true });
    rmSync(second, { recursive: true, force: true });
  });

  test('writes the six media, byte-identical from one build to the next', () => {
    assert.deepEqual(NAMES, ['logo.gif', 'rocker-off.png', 'rocker-on.png', 'asa.png', 'startup.mp3', 'afterpaste.wav']);
    for (const name of NAMES) assert.equal(digest(join(first, name)), digest(join(second, name)), `${name} is reproducible`);
  });

  test('a second run over current outputs rebuilds nothing', async () => {
    const lines = [];
    const results = await buildMedia(first, { log: (l) => lines.push(l) });
    assert.deepEqual(results.filter((r) => r.rebuilt), []);
    assert.match(lines.join('\n'), /up to date/);
  });

  test('a missing or altered output is rebuilt, and only that one', async () => {
    rmSync(join(first, 'rocker-on.png'));
    writeFileSync(join(first, 'asa.png'), 'not a picture');
    const lines = [];
    const results = await buildMedia(first, { log: (l) => lines.push(l) });
    assert.deepEqual(results.filter((r) => r.rebuilt).map((r) => r.name), ['rocker-on.png', 'asa.png']);
    assert.equal(lines.length, 2, 'one line per regenerated medium');
    assert.match(lines[0], /rocker-on\.png\s+[\d,]+ bytes/);
    for (const name of NAMES) assert.equal(digest(join(first, name)), digest(join(second, name)));
  });
});

test('without lame on PATH the build stops with a clear message before writing anything', () => {
  const dir = mkdtempSync(join(tmpdir(), 'media-nolame-'));
  try {
    const bin = join(dir, 'bin');
    mkdirSync(bin);
    symlinkSync(process.execPath, join(bin, 'node'));
    const out = join(dir, 'out');
    const run = spawnSync(join(bin, 'node'), [SCRIPT, out], { env: { PATH: bin }, encoding: 'utf8' });
    assert.notEqual(run.status, 0);
    assert.match(run.stderr, /lame.*not found/);
    assert.equal(existsSync(join(out, 'logo.gif')), false);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the logo credit mark lies wholly outside the round crop the sidebar shows', () => {
  const centre = LOGO_SIZE / 2;
  for (const [x, y] of creditPixels()) {
    // The point of the pixel's square nearest the centre must still lie outside the circle.
    const nearX = Math.min(Math.max(centre, x), x + 1);
    const nearY = Math.min(Math.max(centre, y), y + 1);
    assert.ok(Math.hypot(nearX - centre, nearY - centre) > LOGO_CROP_RADIUS, `credit pixel ${x},${y} inside the crop`);
  }
});
