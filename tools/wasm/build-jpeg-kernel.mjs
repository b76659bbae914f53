// Builds VAZAZ's WebAssembly kernels with Debian's clang and wasm-ld (packages clang and lld):
// freestanding, no C library, only the functions the page calls exported. Each is rebuilt only
// when its source is newer than its module.
//   page/vazaz/jpeg-entropy.c  the reduced JPEG decoder's loops (jpeg-kernel.js)
//   page/vazaz/cell-colours.c  the mean colour of each cell of a grid (cell-kernel.js)
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, statSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const KERNEL_SOURCE = path.join(ROOT, 'page/vazaz/jpeg-entropy.c');
export const CELL_SOURCE = path.join(ROOT, 'page/vazaz/cell-colours.c');

function buildModule(source, outPath, exports) {
  if (existsSync(outPath) && statSync(outPath).mtimeMs >= statSync(source).mtimeMs) return;
  mkdirSync(path.dirname(outPath), { recursive: true });
  execFileSync('clang', [
    '--target=wasm32', '-O3', '-nostdlib', '-ffreestanding', '-Wall', '-Wextra', '-Werror',
    '-Wl,--no-entry', ...[...exports, '__heap_base'].map((name) => `-Wl,--export=${name}`),
    '-o', outPath, source,
  ], { stdio: ['ignore', 'inherit', 'inherit'] });
}

/** Writes the JPEG kernel to `outPath` (build/gen/jpeg-entropy.wasm). */
export async function buildJpegKernel(outPath) {
  buildModule(KERNEL_SOURCE, outPath, ['decode_units', 'unstuff', 'convert', 'group_table']);
}

/** Writes the cell kernel to `outPath` (build/gen/cell-colours.wasm). */
export async function buildCellKernel(outPath) {
  buildModule(CELL_SOURCE, outPath, ['cell_colours']);
}
