// The committed icon files are what tools/make-icons.mjs makes, and they decode as the icon sizes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import pngjs from 'pngjs';
import { makeIcons } from '../../tools/make-icons.mjs';

const ICONS = 'host/icons';
const FILES = ['32x32.png', '128x128.png', '128x128@2x.png', 'icon.ico', 'icon.icns'];
const decode = (buf) => pngjs.PNG.sync.read(buf);

test('committed icons match the generator', () => {
  const out = mkdtempSync(join(tmpdir(), 'quillmor-icons-'));
  try {
    makeIcons(out);
    for (const f of FILES) assert.ok(readFileSync(join(out, f)).equals(readFileSync(join(ICONS, f))), `${f} is stale: run node tools/make-icons.mjs`);
  } finally {
    rmSync(out, { recursive: true, force: true });
  }
});

test('PNG icons decode at their sizes: black centre and corners, a bright ring', () => {
  for (const [file, size] of [['32x32.png', 32], ['128x128.png', 128], ['128x128@2x.png', 256]]) {
    const png = decode(readFileSync(join(ICONS, file)));
    assert.equal(png.width, size);
    assert.equal(png.height, size);
    assert.equal(png.data.length, size * size * 4, 'RGBA');
    const at = (x, y) => [...png.data.subarray((y * size + x) * 4, (y * size + x) * 4 + 4)];
    const c = size / 2;
    assert.ok(at(c, c).slice(0, 3).every((v) => v < 16), `${file}: centre is black`);
    assert.ok(at(0, 0).slice(0, 3).every((v) => v < 16), `${file}: corner is black`);
    const ring = at(Math.round(c + 0.6 * c), c);
    assert.ok(Math.max(...ring.slice(0, 3)) > 150, `${file}: the ring glows`);
    assert.equal(at(0, 0)[3], 255);
  }
});

test('icon.ico holds six sizes from 16 to 256, the 256 one as PNG; icon.icns holds PNG entries', () => {
  const ico = readFileSync(join(ICONS, 'icon.ico'));
  assert.equal(ico.readUInt16LE(2), 1);
  const count = ico.readUInt16LE(4);
  const entries = Array.from({ length: count }, (_, i) => {
    const e = 6 + 16 * i;
    const size = ico[e] || 256;
    const data = ico.subarray(ico.readUInt32LE(e + 12), ico.readUInt32LE(e + 12) + ico.readUInt32LE(e + 8));
    return { size, bpp: ico.readUInt16LE(e + 6), data };
  });
  assert.deepEqual(entries.map((e) => e.size), [16, 24, 32, 48, 64, 256]);
  for (const e of entries) {
    assert.equal(e.bpp, 32);
    if (e.size === 256) assert.equal(decode(e.data).width, 256);
    else assert.equal(e.data.readInt32LE(4), e.size, 'BMP width');
  }

  const icns = readFileSync(join(ICONS, 'icon.icns'));
  assert.equal(icns.toString('ascii', 0, 4), 'icns');
  assert.equal(icns.readUInt32BE(4), icns.length);
  const sizes = {};
  for (let at = 8; at < icns.length; at += icns.readUInt32BE(at + 4)) {
    sizes[icns.toString('ascii', at, at + 4)] = decode(icns.subarray(at + 8, at + icns.readUInt32BE(at + 4))).width;
  }
  assert.deepEqual(sizes, { icp4: 16, icp5: 32, icp6: 64, ic07: 128, ic08: 256 });
});
