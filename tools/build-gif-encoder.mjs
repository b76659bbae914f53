// Builds the page's GIF encoder script (build/gen/gif-encoder.js): the worker
// is bundled first into one IIFE, and its text is built into the classic
// script that exposes `QuillGif` on the page. gifenc comes from node_modules.
import { build } from 'esbuild';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const ENCODER_DIR = path.join(ROOT, 'page/red3o/render/encoder');

async function bundle(entry, define = {}) {
  const result = await build({
    entryPoints: [path.join(ENCODER_DIR, entry)],
    bundle: true,
    write: false,
    format: 'iife',
    target: 'es2020',
    minify: true,
    legalComments: 'none',
    logLevel: 'warning',
    define,
  });
  return result.outputFiles[0].text;
}

/** Writes the encoder script to `outPath`. */
export async function buildGifEncoder(outPath) {
  const workerSource = await bundle('worker.js');
  const script = await bundle('kit-entry.js', { __QUILL_GIF_WORKER_SOURCE__: JSON.stringify(workerSource) });
  mkdirSync(path.dirname(outPath), { recursive: true });
  writeFileSync(outPath, `// QUILLMOR GIF encoder, built by tools/build-gif-encoder.mjs.\n// Its per-frame quantiser is gifenc 1.0.3, Copyright (c) 2017 Matt DesLauriers, MIT License.\n${script}`);
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = path.resolve(process.argv[2] || path.join(ROOT, 'build/gen/gif-encoder.js'));
  buildGifEncoder(out).then(() => console.log(`build-gif-encoder: ${path.relative(ROOT, out)}`), (err) => { console.error(`build-gif-encoder: ${err.message}`); process.exit(1); });
}
