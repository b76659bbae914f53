// Builds VAZAZ's JPEG kernel, page/vazaz/jpeg-entropy.c, into a WebAssembly module with Debian's
// clang and wasm-ld (packages clang and lld): freestanding, no C library, only the functions the
// page calls exported. Rebuilt only when the source is newer than the module.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const KERNEL_SOURCE = path.join(ROOT, 'page/vazaz/jpeg-entropy.c');
const EXPORTS = ['decode_units', 'unstuff', 'convert', 'group_table', '__heap_base'];

/** Writes the module to `outPath` (build/gen/jpeg-entropy.wasm). */
export async function buildJpegKernel(outPath) {
  if (existsSync(outPath) && statSync(outPath).mtimeMs >= statSync(KERNEL_SOURCE).mtimeMs) return;
  mkdirSync(path.dirname(outPath), { recursive: true });
  execFileSync('clang', [
    '--target=wasm32', '-O3', '-nostdlib', '-ffreestanding', '-Wall', '-Wextra', '-Werror',
    '-Wl,--no-entry', ...EXPORTS.map((name) => `-Wl,--export=${name}`),
    '-o', outPath, KERNEL_SOURCE,
  ], { stdio: ['ignore', 'inherit', 'inherit'] });
}
