// `make install` (cmake --install) puts the executable, the desktop entry and hicolor icons in place.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const BUILD = process.env.QUILLMOR_BUILD_DIR || 'build';

test('install lays out the binary, desktop entry and icons', { skip: !existsSync(join(BUILD, 'quillmor')) && 'not built' }, () => {
  const prefix = mkdtempSync(join(tmpdir(), 'quillmor-install-'));
  try {
    execFileSync('cmake', ['--install', BUILD, '--prefix', prefix], { stdio: 'pipe' });
    const bin = join(prefix, 'bin', 'quillmor');
    assert.ok(statSync(bin).mode & 0o111, 'executable');
    const entry = readFileSync(join(prefix, 'share', 'applications', 'com.duziruredazader.quillmor.desktop'), 'utf8');
    assert.match(entry, /^Exec=quillmor$/m);
    assert.match(entry, /^Icon=quillmor$/m);
    assert.match(entry, /^Name=QUILLMOR$/m);
    for (const size of ['32x32', '128x128', '256x256']) {
      assert.ok(existsSync(join(prefix, 'share', 'icons', 'hicolor', size, 'apps', 'quillmor.png')), size);
    }
  } finally {
    rmSync(prefix, { recursive: true, force: true });
  }
});
