// The reduced JPEG decoder against ImageMagick's full decode (Debian's, as the build installs
// it): every output pixel must be the mean of its square of the full picture.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { decodeJpegReduced, jpegRefusal } from './jpeg-reduced.js';
import { createJpegKernel } from './jpeg-kernel.js';
import { decodeReduced, mayBeJpeg } from './analysis.js';
import { createJobs } from './jobs.js';
import { photoLikeImage } from '../../bench/stage/test-image.mjs';

const CONVERT = '/usr/bin/convert';
// Built with the page (make page), as the worker imports it.
const KERNEL = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../../build/gen/jpeg-entropy.wasm');
let dir;
let source;
before(() => {
  dir = mkdtempSync(path.join(tmpdir(), 'jpeg-reduced-'));
  // A photograph-like picture (gradients, texture, hard edges, a sun), 643 × 410: sizes that
  // are no multiple of 8 or 16, so every partial block and MCU at the edges is exercised.
  source = path.join(dir, 'source.rgba');
  writeFileSync(source, photoLikeImage(643, 410).data);
});
after(() => rmSync(dir, { recursive: true, force: true }));

/** The source encoded by ImageMagick with these options. */
function jpeg(name, options) {
  const file = path.join(dir, `${name}.jpg`);
  execFileSync(CONVERT, ['-size', '643x410', '-depth', '8', `rgba:${source}`, ...options, file]);
  return file;
}

/** Mean and largest difference of each channel of `out` from the box means of the full decode. */
function differenceFromFull(file, out, scale) {
  const { width: W, height: H } = out.own;
  const full = execFileSync(CONVERT, [file, '-colorspace', 'sRGB', '-depth', '8', 'rgb:-'], { maxBuffer: 1 << 26 });
  let sum = 0;
  let max = 0;
  let n = 0;
  // Whole squares only: a partial square at the edge holds the encoder's padding too.
  for (let y = 0; y < Math.floor(H / scale); y++) {
    for (let x = 0; x < Math.floor(W / scale); x++) {
      for (let c = 0; c < 3; c++) {
        let s = 0;
        for (let dy = 0; dy < scale; dy++) for (let dx = 0; dx < scale; dx++) s += full[((y * scale + dy) * W + x * scale + dx) * 3 + c];
        const d = Math.abs(s / (scale * scale) - out.data[(y * out.width + x) * 4 + c]);
        sum += d;
        max = Math.max(max, d);
        n++;
      }
    }
  }
  return { mean: sum / n, max };
}

describe('reduced JPEG decode', () => {
  test('each pixel is the mean of its square of the full decode, for every coding it takes', () => {
    // [what, ImageMagick options, largest mean difference, largest difference]. Chroma stored at
    // half resolution is taken as it is stored, where a full decoder interpolates it: larger
    // differences along colour edges, the mean still well under one level.
    const cases = [
      ['4:4:4, quality 92', ['-quality', '92', '-sampling-factor', '1x1'], 0.6, 6],
      ['4:4:4, quality 100', ['-quality', '100', '-sampling-factor', '1x1'], 0.6, 4],
      ['4:2:0', ['-quality', '85', '-sampling-factor', '2x2'], 1.5, 40],
      ['4:2:2', ['-quality', '85', '-sampling-factor', '2x1'], 1.5, 40],
      ['4:4:0', ['-quality', '85', '-sampling-factor', '1x2'], 1.5, 40],
      ['grey', ['-colorspace', 'Gray', '-quality', '85'], 0.6, 4],
      ['4:2:0, restart markers every 3 MCU rows', ['-quality', '85', '-sampling-factor', '2x2', '-define', 'jpeg:restart-interval=3'], 1.5, 40],
      ['4:4:4, quality 20 (large coefficients)', ['-quality', '20', '-sampling-factor', '1x1'], 0.8, 12],
      // The first component not the most finely sampled, so its plane is not the largest. Luma
      // stored at a quarter of the resolution along one side is taken as stored too: a square's
      // mean then stands for four squares, and the photograph's texture shows in the differences.
      ['luma 1×4, chroma 4×1 and 1×1', ['-quality', '85', '-sampling-factor', '1x4,4x1,1x1'], 6, 100],
      ['luma 4×1, chroma 1×4 and 1×1', ['-quality', '85', '-sampling-factor', '4x1,1x4,1x1'], 11, 125],
      ['luma 1×1, chroma 4×1 and 1×4', ['-quality', '85', '-sampling-factor', '1x1,4x1,1x4'], 11, 125],
    ];
    for (const [what, options, meanLimit, maxLimit] of cases) {
      const file = jpeg(what.replace(/\W+/g, '-'), options);
      for (const scale of [4, 8]) {
        const out = decodeJpegReduced(new Uint8Array(readFileSync(file)), { scale });
        assert.ok(out, `${what}: decoded`);
        assert.deepEqual([out.width, out.height, out.own.width, out.own.height], [Math.ceil(643 / scale), Math.ceil(410 / scale), 643, 410], what);
        assert.equal(out.data.length, out.width * out.height * 4);
        const { mean, max } = differenceFromFull(file, out, scale);
        assert.ok(mean <= meanLimit && max <= maxLimit, `${what} at 1/${scale}: mean ${mean.toFixed(3)}, max ${max.toFixed(1)}`);
      }
    }
  });

  test('what it does not take is null, for another decoder to do', () => {
    for (const [what, options] of [
      ['progressive', ['-quality', '85', '-interlace', 'JPEG']],
      ['CMYK', ['-colorspace', 'CMYK', '-quality', '85']],
    ]) assert.equal(decodeJpegReduced(new Uint8Array(readFileSync(jpeg(what, options)))), null, what);
    assert.throws(() => decodeJpegReduced(new Uint8Array(4), { scale: 2 }), RangeError);
  });

  test('damaged files: an error or a picture, never a hang or a crash; a file cut short keeps what came before the cut', () => {
    const whole = new Uint8Array(readFileSync(jpeg('whole', ['-quality', '85'])));
    const intact = decodeJpegReduced(whole, { scale: 8 });
    const cut = decodeJpegReduced(whole.subarray(0, Math.floor(whole.length * 0.6)), { scale: 8 });
    assert.ok(cut, 'a picture from the first 60 %');
    // The top rows are as in the whole file; the last row is the grey of no data.
    assert.deepEqual(cut.data.subarray(0, cut.width * 4 * 10), intact.data.subarray(0, intact.width * 4 * 10));
    assert.deepEqual([...cut.data.subarray(cut.data.length - 4)], [128, 128, 128, 255]);

    for (const [what, bytes] of [
      ['empty', new Uint8Array(0)],
      ['a PNG', Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 0])],
      ['headers only', whole.subarray(0, 200)],
    ]) assert.throws(() => decodeJpegReduced(bytes), Error, what);

    // Bytes changed at random all through the file (headers included), 200 times.
    let seed = 12345;
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
    for (let i = 0; i < 200; i++) {
      const bad = whole.slice();
      for (let k = 0; k < 1 + (i % 8); k++) bad[Math.floor(random() * bad.length)] = Math.floor(random() * 256);
      try {
        const out = decodeJpegReduced(bad, { scale: 4 });
        if (out) assert.equal(out.data.length, out.width * out.height * 4);
      } catch (err) {
        assert.ok(err instanceof Error && /^jpeg: /.test(err.message), `${i}: ${err}`);
      }
    }
  });
});

describe('the WebAssembly loops', () => {
  test('give the script\'s results to the last bit: every coding, both scales, damaged files too', () => {
    const kernel = createJpegKernel(readFileSync(KERNEL));
    const files = [
      ['4:4:4', ['-quality', '92', '-sampling-factor', '1x1']],
      ['4:2:0 with restarts', ['-quality', '85', '-sampling-factor', '2x2', '-define', 'jpeg:restart-interval=2']],
      ['4:2:2', ['-quality', '75', '-sampling-factor', '2x1']],
      ['grey', ['-colorspace', 'Gray', '-quality', '85']],
      ['quality 20', ['-quality', '20', '-sampling-factor', '1x1']],
    ].map(([what, options]) => [what, new Uint8Array(readFileSync(jpeg(`k-${what.replace(/\W+/g, '-')}`, options)))]);
    let seed = 99;
    const random = () => ((seed = (seed * 1103515245 + 12345) >>> 0) / 2 ** 32);
    const cases = [];
    for (const [what, bytes] of files) {
      cases.push([what, bytes], [`${what}, cut at 55 %`, bytes.subarray(0, Math.floor(bytes.length * 0.55))]);
      for (let i = 0; i < 20; i++) {
        const bad = bytes.slice();
        for (let k = 0; k < 1 + (i % 6); k++) bad[600 + Math.floor(random() * (bad.length - 600))] = Math.floor(random() * 256);
        cases.push([`${what}, damaged ${i}`, bad]);
      }
    }
    // Shapes whose buffers are not those of the first component: each in a kernel of its own,
    // whose memory no earlier picture has grown. Flat enough that the file is far smaller than
    // the RGBA, large enough that the RGBA is larger than the room a scan takes.
    const fresh = [];
    for (const factors of ['1x4,4x1,1x1', '4x1,1x4,1x1', '1x1,4x1,1x4']) {
      const bytes = new Uint8Array(execFileSync(CONVERT, ['-size', '1200x900', 'gradient:navy-orange', '-quality', '75', '-sampling-factor', factors, 'jpeg:-']));
      fresh.push([`sampled ${factors}`, bytes]);
    }
    // More blocks in one MCU than the standard allows (luma 4×4 beside two 1×1 chroma: 18):
    // refused by both, as by ImageMagick.
    const crowded = files[0][1].slice();
    const sof = crowded.findIndex((b, i) => b === 0xff && crowded[i + 1] === 0xc0);
    crowded[sof + 11] = 0x44;
    fresh.push(['18 blocks per MCU', crowded]);
    assert.throws(() => execFileSync(CONVERT, ['jpeg:-', 'rgb:-'], { input: crowded, stdio: ['pipe', 'pipe', 'ignore'] }), 'ImageMagick refuses 18 blocks per MCU');
    const run = (bytes, scale, opts) => { try { return decodeJpegReduced(bytes, { scale, ...opts }); } catch (err) { return err.message; } };
    for (const [what, bytes, own] of [...cases, ...fresh.map((c) => [...c, true])]) {
      for (const scale of [4, 8]) {
        const script = run(bytes, scale, {});
        const wasm = run(bytes, scale, { kernel: own ? createJpegKernel(readFileSync(KERNEL)) : kernel });
        if (typeof script === 'string' || script === null) { assert.equal(wasm, script, `${what} at 1/${scale}`); continue; }
        assert.deepEqual([wasm.width, wasm.height], [script.width, script.height], what);
        assert.ok(Buffer.from(wasm.data.buffer, wasm.data.byteOffset, wasm.data.length).equals(Buffer.from(script.data.buffer, script.data.byteOffset, script.data.length)), `${what} at 1/${scale}: the same pixels`);
      }
    }
  });
});

describe('the reduced copy for ASCII and EXTRACT', () => {
  test('taken by our decoder where the platform has none, at the smallest scale still wide enough', async () => {
    const wide = execFileSync(CONVERT, ['-size', '643x410', '-depth', '8', `rgba:${source}`, '-resize', '1920x1080!', '-quality', '90', 'jpeg:-']);
    const huge = execFileSync(CONVERT, ['-size', '643x410', '-depth', '8', `rgba:${source}`, '-resize', '4000x2000!', '-quality', '80', 'jpeg:-']);
    for (const [what, bytes, size] of [['1920 × 1080: a quarter', wide, [480, 270]], ['4000 × 2000: an eighth', huge, [500, 250]]]) {
      const r = await decodeReduced(new Blob([bytes], { type: 'image/jpeg' }), { platform: false });
      assert.equal(r.by, 'own', what);
      assert.deepEqual([r.image.width, r.image.height], size, what);
    }
    // The bytes alone, as the page hands them to the worker.
    const fromBytes = await decodeReduced(new Uint8Array(wide).buffer, { platform: false });
    assert.deepEqual([fromBytes.own.width, fromBytes.own.height], [1920, 1080]);
    // Too small to gain (a quarter of 643 is under ANALYSIS_WIDTH), and not a JPEG: none.
    assert.equal(await decodeReduced(new Blob([readFileSync(jpeg('small', ['-quality', '85']))], { type: 'image/jpeg' }), { platform: false }), null);
    assert.equal(await decodeReduced(new Blob([wide], { type: 'image/png' }), { platform: false }), null);
  });

  test('a JPEG is known by its type, or by its name when it has no type', () => {
    const cases = [
      [{ type: 'image/jpeg', name: 'a.png' }, true],
      [{ type: 'image/png', name: 'a.jpg' }, false],
      [{ type: '', name: 'DSC0001.JPG' }, true],
      [{ type: '', name: 'scan.jpeg' }, true],
      [{ type: '', name: 'x.jfif' }, true],
      [{ type: '', name: 'notes.txt' }, false],
      [{ type: '', name: '' }, false],
      [null, false],
    ];
    for (const [file, want] of cases) assert.equal(mayBeJpeg(file), want, JSON.stringify(file));
  });

  test('the worker answers the reduced decode with the art for the settings sent along', async () => {
    const bytes = execFileSync(CONVERT, ['-size', '643x410', '-depth', '8', `rgba:${source}`, '-resize', '1920x1080!', '-quality', '90', 'jpeg:-']);
    const jobs = createJobs();
    const { reply } = await jobs.analyse({ id: 1, serial: 3, file: new Uint8Array(bytes).buffer, ascii: { cols: 120, ramp: [' ', '.', '#'] } });
    assert.equal(reply.ok, true);
    assert.deepEqual([reply.ascii.cols, reply.ascii.rows, reply.ascii.serial, reply.ascii.reduced], [120, 41, 3, true]);
    assert.equal(reply.ascii.text.split('\n').length, 41);
    // The same art as an ASCII job asks for afterwards.
    const again = jobs.handle({ type: 'ascii', id: 2, serial: 3, opts: { cols: 120, ramp: [' ', '.', '#'] } }).reply;
    assert.equal(again.text, reply.ascii.text);
  });
});

test('the WebAssembly loops let a large picture\'s memory go after it, and decode the next one alike', () => {
  // 8000 × 6000 at a quarter: planes of 3 × 2000 × 1500 floats (36 MB), the file and its data.
  const big = execFileSync(CONVERT, ['-size', '643x410', '-depth', '8', `rgba:${source}`, '-resize', '8000x6000!', '-quality', '95', '-sampling-factor', '1x1', 'jpeg:-'], { maxBuffer: 1 << 28 });
  const small = new Uint8Array(readFileSync(jpeg('after-big', ['-quality', '85'])));
  const kernel = createJpegKernel(readFileSync(KERNEL));
  const out = decodeJpegReduced(new Uint8Array(big), { scale: 4, kernel });
  assert.deepEqual([out.width, out.height], [2000, 1500]);
  assert.ok(kernel.memoryBytes < 8 << 20, `${kernel.memoryBytes} bytes kept`);
  assert.deepEqual(decodeJpegReduced(small, { scale: 4, kernel }).data, decodeJpegReduced(small, { scale: 4 }).data);
});

/** The file with segment `marker` (its first) rewritten by `change(segment) → bytes`, or taken out when that gives null. */
function withSegment(bytes, marker, change) {
  let p = 2;
  while (bytes[p + 1] !== marker) p += 2 + ((bytes[p + 2] << 8) | bytes[p + 3]);
  const end = p + 2 + ((bytes[p + 2] << 8) | bytes[p + 3]);
  const changed = change(bytes.slice(p, end));
  return Uint8Array.from([...bytes.subarray(0, p), ...(changed || []), ...bytes.subarray(end)]);
}

test('a file with no picture for this decoder is known from its headers, before any decoding', () => {
  const whole = new Uint8Array(readFileSync(jpeg('headers', ['-quality', '85', '-sampling-factor', '2x2'])));
  const sos = whole.findIndex((b, i) => b === 0xff && whole[i + 1] === 0xda);
  const scanData = sos + 2 + ((whole[sos + 2] << 8) | whole[sos + 3]);
  const cases = [
    ['no quantisation table', withSegment(whole, 0xdb, () => null), /tables/],
    // The first Huffman table says it has 2 codes of one bit, 2 of two bits: more than fit.
    ['a Huffman table with more codes than fit', withSegment(whole, 0xc4, (s) => { s[5] = 2; s[6] = 2; return s; }), /Huffman/],
    ['no Huffman tables', withSegment(whole, 0xc4, () => null), /tables/],
    ['luma sampled 5 × 2', withSegment(whole, 0xc0, (s) => { s[11] = 0x52; return s; }), /sampling/],
    ['luma sampled 4 × 4 beside two chroma 1 × 1 (18 blocks per MCU)', withSegment(whole, 0xc0, (s) => { s[11] = 0x44; return s; }), /blocks per MCU/],
    ['cut before the scan', whole.subarray(0, sos), /ends before/],
    ['cut at the scan\'s data', whole.subarray(0, scanData), /no scan data/],
    ['the scan\'s data left out', Uint8Array.from([...whole.subarray(0, scanData), 0xff, 0xd9]), /no scan data/],
  ];
  for (const [what, bytes, reason] of cases) {
    assert.match(String(jpegRefusal(bytes)), reason, what);
    // The decoder refuses the same files.
    assert.throws(() => decodeJpegReduced(bytes, { scale: 8 }), Error, what);
  }
  // Pictures it takes, pictures cut in their data (what came before the cut is a picture) and
  // pictures for another decoder: no refusal.
  for (const [what, bytes] of [
    ['intact', whole],
    ['cut in its data', whole.subarray(0, scanData + 200)],
    ['progressive', new Uint8Array(readFileSync(jpeg('headers-progressive', ['-quality', '85', '-interlace', 'JPEG'])))],
  ]) assert.equal(jpegRefusal(bytes), null, what);
});
