import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import { analysisImage, reducedDecodeSize, jpegHeader, ANALYSIS_WIDTH } from './analysis.js';
import { createJobs } from './jobs.js';
import { gridRows } from './ascii-art.js';

/** The start of a JPEG: SOI, the given segments, then a frame header of width × height. */
function jpeg(width, height, { segments = [], frame = 0xc0 } = {}) {
  const seg = (marker, body) => [0xff, marker, ((body.length + 2) >> 8) & 255, (body.length + 2) & 255, ...body];
  return Uint8Array.from([
    0xff, 0xd8,
    ...segments.flatMap(([marker, body]) => seg(marker, body)),
    ...seg(frame, [8, height >> 8, height & 255, width >> 8, width & 255, 3, 1, 0x22, 0, 2, 0x11, 1, 3, 0x11, 1]),
  ]);
}
/** An APP1 EXIF body whose first directory holds the orientation tag, in either byte order. */
function exif(orientation, little) {
  const u16 = (v) => (little ? [v & 255, v >> 8] : [v >> 8, v & 255]);
  const u32 = (v) => (little ? [...u16(v & 0xffff), ...u16(v >>> 16)] : [...u16(v >>> 16), ...u16(v & 0xffff)]);
  const tiff = [...(little ? [0x49, 0x49] : [0x4d, 0x4d]), ...u16(42), ...u32(8),
    ...u16(2), // two entries: something else first, then the orientation
    ...u16(0x010f), ...u16(2), ...u32(4), ...u32(0),
    ...u16(0x0112), ...u16(3), ...u32(1), ...u16(orientation), 0, 0,
    ...u32(0)];
  return [0x45, 0x78, 0x69, 0x66, 0, 0, ...tiff];
}

describe('JPEG header', () => {
  test('size and orientation, whatever comes before the frame header', () => {
    const cases = [
      ['baseline, no EXIF', jpeg(1920, 1080), { width: 1920, height: 1080, orientation: 1 }],
      ['progressive', jpeg(640, 480, { frame: 0xc2 }), { width: 640, height: 480, orientation: 1 }],
      ['tables first (DHT is no frame)', jpeg(300, 200, { segments: [[0xc4, [0, 1, 2, 3]], [0xdb, [0, 9, 9]]] }), { width: 300, height: 200, orientation: 1 }],
      ['EXIF turned, Intel order', jpeg(4000, 3000, { segments: [[0xe1, exif(6, true)]] }), { width: 4000, height: 3000, orientation: 6 }],
      ['EXIF upside down, Motorola order', jpeg(4000, 3000, { segments: [[0xe1, exif(3, false)]] }), { width: 4000, height: 3000, orientation: 3 }],
      ['EXIF upright', jpeg(800, 600, { segments: [[0xe0, [0x4a, 0x46]], [0xe1, exif(1, true)]] }), { width: 800, height: 600, orientation: 1 }],
    ];
    for (const [what, bytes, want] of cases) assert.deepEqual(jpegHeader(bytes), want, what);
  });

  test('not a JPEG, cut before the frame header, or a broken segment: no header', () => {
    const whole = jpeg(100, 100, { segments: [[0xe1, exif(1, true)]] });
    for (const [what, bytes] of [
      ['a PNG', Uint8Array.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])],
      ['empty', new Uint8Array(0)],
      ['cut', whole.subarray(0, whole.length - 12)],
      ['garbage after SOI', Uint8Array.from([0xff, 0xd8, 0x12, 0x34, 0x56, 0x78])],
      ['zero size', jpeg(0, 10)],
    ]) assert.equal(jpegHeader(bytes), null, what);
  });
});

test('the reduced decode asks for the smallest eighth-scale at least ANALYSIS_WIDTH across, none for small pictures', () => {
  assert.equal(ANALYSIS_WIDTH, 440);
  const cases = [
    [1920, 1080, { width: 480, height: 270 }],
    [4000, 3000, { width: 500, height: 375 }],
    [800, 600, { width: 500, height: 375 }],
    [1080, 1920, { width: 540, height: 960 }],
    [500, 400, null], // 7/8 is still under 440
    [300, 300, null],
  ];
  for (const [w, h, want] of cases) assert.deepEqual(reducedDecodeSize(w, h), want, `${w} × ${h}`);
});

describe('reduced copy', () => {
  const gradient = (width, height) => {
    const data = new Uint8ClampedArray(width * height * 4);
    for (let i = 0; i < width * height; i++) data.set([(i % width) * 255 / (width - 1), 60, 200, 255], i * 4);
    return { width, height, data };
  };

  test('a narrow picture is its own copy; a wide one is averaged down to ANALYSIS_WIDTH in its aspect', () => {
    const narrow = gradient(300, 50);
    assert.equal(analysisImage(narrow), narrow);
    const wide = gradient(1920, 1080);
    const small = analysisImage(wide);
    assert.deepEqual([small.width, small.height], [440, 248]);
    // Box means of a horizontal ramp: still a ramp, end to end.
    const row = Array.from({ length: 440 }, (_, x) => small.data[x * 4]);
    assert.ok(row[0] < 3 && row[439] > 252, `${row[0]} … ${row[439]}`);
    for (let x = 1; x < 440; x++) assert.ok(row[x] >= row[x - 1]);
    assert.deepEqual(Array.from(small.data.subarray(4 * 1000, 4 * 1000 + 4)).slice(1), [60, 200, 255]);
  });

  test('ASCII from the copy has the grid of the full picture; EXTRACT keeps the exact colours of a few-colour picture', () => {
    for (const [w, h] of [[1920, 1080], [1000, 37], [2000, 2999], [441, 1]]) {
      const jobs = createJobs();
      jobs.handle({ type: 'image', id: 1, serial: 5, width: w, height: h, buffer: gradient(w, h).data.buffer });
      const { reply } = jobs.handle({ type: 'ascii', id: 2, serial: 5, opts: { cols: 220, ramp: [' ', '#'] } });
      assert.deepEqual([reply.cols, reply.rows], [220, Math.min(h, gridRows(220, w, h))], `${w} × ${h}`);
      assert.equal(reply.text.split('\n').length, reply.rows);
    }
    // Two colours split on a column that no box of the copy follows: the copy holds blends,
    // the palette must not.
    const w = 1001, h = 10;
    const data = new Uint8ClampedArray(w * h * 4);
    for (let i = 0; i < w * h; i++) data.set(i % w < 333 ? [255, 0, 0, 255] : [0, 0, 255, 255], i * 4);
    const jobs = createJobs();
    jobs.handle({ type: 'image', id: 1, serial: 1, width: w, height: h, buffer: data.buffer });
    const { reply } = jobs.handle({ type: 'extract', id: 2, count: 8 });
    assert.deepEqual(reply.palette.map((c) => c.hex), ['#0000FF', '#FF0000']);
  });

  test('ASCII for a picture the jobs do not hold is refused, not answered from another', () => {
    const jobs = createJobs();
    jobs.handle({ type: 'image', id: 1, serial: 2, width: 4, height: 4, buffer: gradient(4, 4).data.buffer });
    assert.match(jobs.handle({ type: 'ascii', id: 2, serial: 3, opts: { cols: 4, ramp: ['#'] } }).reply.error, /no image/);
  });
});

test('a picture the worker decodes after a newer one came is not taken in its place', async () => {
  const had = globalThis.createImageBitmap;
  let closed = 0;
  // The platform's decoder, answering late: the newer picture is held by then.
  globalThis.createImageBitmap = async () => ({ width: 4, height: 4, close() { closed++; } });
  try {
    const jobs = createJobs();
    jobs.handle({ type: 'image', id: 1, serial: 7, width: 4, height: 4, buffer: new Uint8ClampedArray(64).fill(200).buffer });
    const { reply } = await jobs.decode({ id: 2, serial: 6, file: new Blob([]), width: 4, height: 4 });
    assert.deepEqual([reply.type, reply.superseded, closed], ['decode', true, 1]);
    // The newer picture is still the one the jobs answer for.
    assert.equal(jobs.handle({ type: 'ascii', id: 3, serial: 7, opts: { cols: 4, ramp: [' ', '#'] } }).reply.serial, 7);
  } finally {
    globalThis.createImageBitmap = had;
  }
});
