#!/usr/bin/env node
// Draws QUILLMOR's icon — a glowing ring in spectral colours (blue rim, streaks of red, yellow,
// green and magenta) around a black centre, on black — and writes the host's icon files:
//   host/icons/32x32.png, 128x128.png, 128x128@2x.png, icon.ico (16–256, the 256 one as PNG), icon.icns
// Usage: node tools/make-icons.mjs [out-dir]   (default host/icons). Output is byte-for-byte reproducible.
import { deflateSync } from 'node:zlib';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const SUPERSAMPLE = 4;

function hueToRgb(h) {
  const k = (n) => (n + h * 6) % 6;
  const f = (n) => 1 - Math.max(0, Math.min(k(n), 4 - k(n), 1));
  return [f(5), f(3), f(1)];
}

// Light at a point of the unit square centred on 0 (u, v in -1..1), before tone mapping.
function light(u, v) {
  const r = Math.hypot(u, v);
  const a = Math.atan2(v, u);
  const ringR = 0.6;
  const core = Math.exp(-(((r - ringR) / 0.07) ** 2));
  const glow = 0.55 * Math.exp(-(((r - ringR) / 0.22) ** 2));
  // Hue wanders around the ring so the streaks run red, yellow, green, magenta.
  const hue = (((a / (2 * Math.PI) + 1) % 1) + 0.08 * Math.sin(3 * a) + 1) % 1;
  const streak = 0.55 + 0.45 * Math.sin(9 * a + 14 * r) ** 2;
  const [sr, sg, sb] = hueToRgb(hue);
  const spectral = (core * streak + glow * 0.6);
  const rim = 1.1 * Math.exp(-(((r - (ringR + 0.1)) / 0.035) ** 2)) + 0.35 * Math.exp(-(((r - (ringR + 0.1)) / 0.12) ** 2));
  const white = 0.5 * core ** 3;
  return [
    sr * spectral + 0.15 * rim + white,
    sg * spectral + 0.45 * rim + white,
    sb * spectral + 1.0 * rim + white,
  ];
}

export function renderIcon(size) {
  const rgba = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let acc = [0, 0, 0];
      for (let sy = 0; sy < SUPERSAMPLE; sy++) {
        for (let sx = 0; sx < SUPERSAMPLE; sx++) {
          const u = ((x + (sx + 0.5) / SUPERSAMPLE) / size) * 2 - 1;
          const v = ((y + (sy + 0.5) / SUPERSAMPLE) / size) * 2 - 1;
          const l = light(u, v);
          acc = acc.map((c, i) => c + l[i]);
        }
      }
      const n = SUPERSAMPLE * SUPERSAMPLE;
      const o = (y * size + x) * 4;
      for (let i = 0; i < 3; i++) {
        const c = acc[i] / n;
        rgba[o + i] = Math.round(255 * (1 - Math.exp(-1.6 * c))); // soft tone map keeps the glow from clipping
      }
      rgba[o + 3] = 255;
    }
  }
  return rgba;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, 'ascii');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

export function encodePng(size, rgba) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr[8] = 8; // bit depth
  ihdr[9] = 6; // RGBA
  const raw = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) rgba.copy(raw, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', ihdr),
    chunk('IDAT', deflateSync(raw, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// A 32-bit BMP as an icon image: BITMAPINFOHEADER with doubled height, BGRA bottom-up, AND mask.
function icoBitmap(size, rgba) {
  const header = Buffer.alloc(40);
  header.writeUInt32LE(40, 0);
  header.writeInt32LE(size, 4);
  header.writeInt32LE(size * 2, 8);
  header.writeUInt16LE(1, 12);
  header.writeUInt16LE(32, 14);
  const pixels = Buffer.alloc(size * size * 4);
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const s = (y * size + x) * 4;
      const d = ((size - 1 - y) * size + x) * 4;
      pixels[d] = rgba[s + 2]; pixels[d + 1] = rgba[s + 1]; pixels[d + 2] = rgba[s]; pixels[d + 3] = rgba[s + 3];
    }
  }
  const maskRow = Math.ceil(size / 32) * 4;
  return Buffer.concat([header, pixels, Buffer.alloc(maskRow * size)]);
}

export function encodeIco(images) {
  const dir = Buffer.alloc(6 + 16 * images.length);
  dir.writeUInt16LE(1, 2);
  dir.writeUInt16LE(images.length, 4);
  let offset = dir.length;
  const blobs = images.map(({ size, rgba }, i) => {
    const data = size >= 256 ? encodePng(size, rgba) : icoBitmap(size, rgba);
    const e = 6 + 16 * i;
    dir[e] = size >= 256 ? 0 : size;
    dir[e + 1] = size >= 256 ? 0 : size;
    dir.writeUInt16LE(1, e + 4);
    dir.writeUInt16LE(32, e + 6);
    dir.writeUInt32LE(data.length, e + 8);
    dir.writeUInt32LE(offset, e + 12);
    offset += data.length;
    return data;
  });
  return Buffer.concat([dir, ...blobs]);
}

export function encodeIcns(entries) {
  const parts = entries.map(({ type, png }) => {
    const head = Buffer.alloc(8);
    head.write(type, 0, 'ascii');
    head.writeUInt32BE(png.length + 8, 4);
    return Buffer.concat([head, png]);
  });
  const body = Buffer.concat(parts);
  const head = Buffer.alloc(8);
  head.write('icns', 0, 'ascii');
  head.writeUInt32BE(body.length + 8, 4);
  return Buffer.concat([head, body]);
}

export function makeIcons(outDir) {
  const sizes = [16, 24, 32, 48, 64, 128, 256];
  const images = new Map(sizes.map((s) => [s, renderIcon(s)]));
  const png = (s) => encodePng(s, images.get(s));
  mkdirSync(outDir, { recursive: true });
  writeFileSync(join(outDir, '32x32.png'), png(32));
  writeFileSync(join(outDir, '128x128.png'), png(128));
  writeFileSync(join(outDir, '128x128@2x.png'), png(256));
  writeFileSync(join(outDir, 'icon.ico'),
    encodeIco([16, 24, 32, 48, 64, 256].map((size) => ({ size, rgba: images.get(size) }))));
  writeFileSync(join(outDir, 'icon.icns'), encodeIcns([
    { type: 'icp4', png: png(16) }, { type: 'icp5', png: png(32) }, { type: 'icp6', png: png(64) },
    { type: 'ic07', png: png(128) }, { type: 'ic08', png: png(256) },
  ]));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const root = join(dirname(fileURLToPath(import.meta.url)), '..');
  makeIcons(process.argv[2] || join(root, 'host', 'icons'));
}
