#!/usr/bin/env node
// Generates the page's embedded media into build/media/. The page build calls this on every
// run, so it first compares a fingerprint of the generators (and each output's own hash)
// with the stamp left by the last run and regenerates only what is missing or stale.
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { MEDIA } from './media-list.mjs';

const HERE = dirname(fileURLToPath(import.meta.url));
export const DEFAULT_MEDIA_DIR = resolve(HERE, '../../build/media');
const STAMP = '.media-stamp.json';

const sha256 = (data) => createHash('sha256').update(data).digest('hex');

/** Everything the outputs depend on: the generator sources and the encoders' versions. */
export function generatorFingerprint() {
  const hash = createHash('sha256');
  const sources = readdirSync(HERE).filter((f) => f.endsWith('.mjs') && !f.endsWith('.test.mjs')).sort();
  for (const file of sources) hash.update(file).update('\0').update(readFileSync(join(HERE, file))).update('\0');
  for (const pkg of ['gifenc', 'pngjs']) {
    hash.update(`${pkg}@${JSON.parse(readFileSync(resolve(HERE, '../../node_modules', pkg, 'package.json'), 'utf8')).version}\0`);
  }
  hash.update(`zlib@${process.versions.zlib}`); // PNG bytes depend on the deflate implementation
  return hash.digest('hex');
}

function readStamp(outDir) {
  try {
    return JSON.parse(readFileSync(join(outDir, STAMP), 'utf8'));
  } catch {
    return null;
  }
}

function isCurrent(outDir, stamp, fingerprint, name) {
  if (!stamp || stamp.fingerprint !== fingerprint || !stamp.files?.[name]) return false;
  const path = join(outDir, name);
  return existsSync(path) && sha256(readFileSync(path)) === stamp.files[name];
}

/** Writes beside the target and renames, so an interrupted run never leaves half a file. */
function writeAtomically(path, bytes) {
  const temporary = `${path}.partial-${process.pid}`;
  writeFileSync(temporary, bytes);
  renameSync(temporary, path);
}

/**
 * Brings outDir up to date. Resolves to [{ name, path, bytes, rebuilt }] in markup order;
 * rejects (for example when `lame` is missing) without touching outputs that were current.
 */
export async function buildMedia(outDir = DEFAULT_MEDIA_DIR, { log = console.log } = {}) {
  mkdirSync(outDir, { recursive: true });
  const fingerprint = generatorFingerprint();
  const stamp = readStamp(outDir);
  const stale = MEDIA.filter((m) => !isCurrent(outDir, stamp, fingerprint, m.name));
  for (const medium of stale) medium.before?.();

  const files = stamp?.fingerprint === fingerprint ? { ...stamp.files } : {};
  const results = [];
  for (const medium of MEDIA) {
    const path = join(outDir, medium.name);
    if (!stale.includes(medium)) {
      results.push({ name: medium.name, path, bytes: readFileSync(path).length, rebuilt: false });
      continue;
    }
    const started = Date.now();
    const bytes = await medium.encode();
    writeAtomically(path, bytes);
    files[medium.name] = sha256(bytes);
    // Record each output as it lands, so a failure later on keeps the work already done.
    writeAtomically(join(outDir, STAMP), JSON.stringify({ fingerprint, files }, null, 2));
    log(`media: ${medium.name.padEnd(15)} ${bytes.length.toLocaleString('en-US').padStart(9)} bytes  (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    results.push({ name: medium.name, path, bytes: bytes.length, rebuilt: true });
  }
  if (!stale.length) log(`media: up to date (${MEDIA.length} files in ${outDir})`);
  return results;
}

if (process.argv[1] && import.meta.url === pathToFileURL(resolve(process.argv[1])).href) {
  buildMedia(process.argv[2] ? resolve(process.argv[2]) : DEFAULT_MEDIA_DIR).catch((error) => {
    console.error(error.message);
    process.exit(1);
  });
}
