// GIF framing: files are checked by decoding them with omggif, never by
// comparing bytes with what the encoder was meant to write.
import { test, describe } from 'node:test';
import assert from 'node:assert/strict';
import omggif from 'omggif';
import { applyStage, stagePalette, STAGE_DEFAULTS } from '../../../stage/stage.js';
import { planGif, planHeader, encodeFrame, globalLookup } from './encode-frame.js';
import { assembleGif, gifHeader, tableBits } from './gif-file.js';
import { indexOwnColours, indexWithPalette } from './index-frame.js';
import { ColourIndex } from './colour-index.js';
import { encodeFrameChunk } from './frame-chunk.js';
import { lzwEncode } from './lzw.js';

const { GifReader } = omggif;

/** A lit, rotating sphere on a backdrop: smooth shading for the dither to work on. */
function shadedFrame(width, height, angle, { transparentBg = false } = {}) {
  const data = new Uint8ClampedArray(width * height * 4);
  const cx = width / 2, cy = height / 2, r = Math.min(width, height) * 0.4;
  const lx = Math.cos(angle), lz = Math.sin(angle) * 0.5 + 0.6;
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const j = (y * width + x) * 4;
      const dx = (x - cx) / r, dy = (y - cy) / r, d2 = dx * dx + dy * dy;
      if (d2 > 1) {
        data[j] = 245; data[j + 1] = 166; data[j + 2] = 35; data[j + 3] = transparentBg ? 0 : 255;
        continue;
      }
      const dz = Math.sqrt(1 - d2);
      const shade = Math.max(0, dx * lx - dy * 0.3 + dz * lz);
      data[j] = 46 + 180 * shade; data[j + 1] = 63 + 150 * shade; data[j + 2] = 207 * (0.3 + 0.7 * shade); data[j + 3] = 255;
    }
  }
  return data;
}

/** Hue across, brightness down: far more colours than one GIF table holds. */
function colourfulFrame(width, height, phase) {
  const data = new Uint8ClampedArray(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const j = (y * width + x) * 4, h = (x / width) * 6.283 + phase, v = y / height;
      data[j] = 255 * v * (0.5 + 0.5 * Math.cos(h)); data[j + 1] = 255 * v * (0.5 + 0.5 * Math.cos(h - 2.09));
      data[j + 2] = 255 * v * (0.5 + 0.5 * Math.cos(h + 2.09)); data[j + 3] = 255;
    }
  }
  return data;
}

/** Encodes frames through the same steps a job takes, in a shuffled order as workers would return them. */
function encodeGif(frames, planOptions) {
  const plan = planGif(planOptions);
  const table = plan.globalColours ? globalLookup(plan) : null;
  const chunks = new Array(frames.length);
  const results = [];
  for (const i of [...frames.keys()].reverse()) {
    const r = encodeFrame(frames[i], plan, table);
    chunks[i] = r.bytes;
    results[i] = r;
  }
  return { bytes: assembleGif(planHeader(plan), chunks), plan, results };
}

function decodeAll(bytes) {
  const reader = new GifReader(bytes);
  const frames = [];
  for (let i = 0; i < reader.numFrames(); i++) {
    const pixels = new Uint8Array(reader.width * reader.height * 4);
    reader.decodeAndBlitFrameRGBA(i, pixels);
    frames.push({ info: reader.frameInfo(i), pixels });
  }
  return { reader, frames };
}

function colourSet(pixels) {
  const set = new Set();
  for (let j = 0; j < pixels.length; j += 4) if (pixels[j + 3]) set.add((pixels[j] << 16) | (pixels[j + 1] << 8) | pixels[j + 2]);
  return set;
}

describe('GIF from staged frames', () => {
  test('default stage: every frame decodes to exactly COLOR and BG, loops forever, ends with the trailer', () => {
    const frames = [0, 1, 2].map((k) => shadedFrame(64, 48, k));
    const { bytes, plan, results } = encodeGif(frames, { width: 64, height: 48, delayCs: 8, stage: { ...STAGE_DEFAULTS } });
    assert.deepEqual(plan.globalColours, [[0x2e, 0x3f, 0xcf], [0xf5, 0xa6, 0x23]]);
    assert.equal(bytes.at(-1), 0x3b, 'nothing may follow the trailer');
    const { reader, frames: decoded } = decodeAll(bytes);
    assert.equal(reader.width, 64);
    assert.equal(reader.height, 48);
    assert.equal(reader.loopCount(), 0, 'loop count 0 means forever');
    assert.equal(decoded.length, 3);
    decoded.forEach(({ info, pixels }, i) => {
      assert.equal(info.delay, 8);
      assert.equal(info.has_local_palette, false);
      assert.deepEqual([...colourSet(pixels)].sort((a, b) => a - b), [0x2e3fcf, 0xf5a623]);
      // The file holds the stage's output exactly: compare against the stage run here.
      const staged = applyStage({ width: 64, height: 48, data: frames[i] }, STAGE_DEFAULTS).data;
      assert.deepEqual(pixels, new Uint8Array(staged.buffer));
      assert.equal(results[i].method, 'palette');
      assert.equal(results[i].strays, 0);
    });
  });

  test('known palettes of every kind are written as they are, without re-quantising', () => {
    const cases = [
      { palette: 'gray', levels: 16, dither: 'floyd' },
      { palette: 'duo', levels: 5, dither: 'bayer4' },
      { palette: 'rgb', levels: 6, dither: 'bayer8' }, // 216 colours
      { palette: 'rgb', levels: 2, dither: 'none' },
    ];
    for (const c of cases) {
      const stage = { ...STAGE_DEFAULTS, ...c };
      const frame = shadedFrame(40, 40, 0.7);
      const { bytes, plan } = encodeGif([frame], { width: 40, height: 40, delayCs: 4, stage });
      assert.equal(plan.globalColours.length, stagePalette(stage).length, JSON.stringify(c));
      const [{ pixels }] = decodeAll(bytes).frames;
      const staged = applyStage({ width: 40, height: 40, data: frame }, stage).data;
      assert.deepEqual(pixels, new Uint8Array(staged.buffer), JSON.stringify(c));
    }
  });

  test('a solid BG laid under the frame stays flat: uncovered pixels are exactly BG, the object is dithered', () => {
    const width = 64, height = 48;
    const frame = shadedFrame(width, height, 0.7, { transparentBg: true });
    const { bytes } = encodeGif([frame], { width, height, delayCs: 8, stage: STAGE_DEFAULTS, matte: '#f5a623' });
    const [{ pixels }] = decodeAll(bytes).frames;
    let covered = new Set();
    for (let p = 0; p < width * height; p++) {
      const rgb = (pixels[p * 4] << 16) | (pixels[p * 4 + 1] << 8) | pixels[p * 4 + 2];
      assert.equal(pixels[p * 4 + 3], 255, 'a solid BG leaves no transparency');
      if (frame[p * 4 + 3] === 0) assert.equal(rgb, 0xf5a623, `uncovered pixel ${p} is BG`);
      else covered.add(rgb);
    }
    assert.deepEqual([...covered].sort((a, b) => a - b), [0x2e3fcf, 0xf5a623], 'the shaded object is dithered between COLOR and BG');
  });

  test('transparent background becomes GIF transparency, cleared before each frame', () => {
    const frames = [0, 2].map((k) => shadedFrame(32, 32, k, { transparentBg: true }));
    const { bytes, plan } = encodeGif(frames, { width: 32, height: 32, delayCs: 5, transparent: true, stage: { ...STAGE_DEFAULTS } });
    assert.equal(plan.transparentIndex, 2);
    for (const { info, pixels } of decodeAll(bytes).frames) {
      assert.equal(info.transparent_index, 2);
      assert.equal(info.disposal, 2);
      assert.equal(pixels[3], 0, 'corner (background) is transparent');
      const centre = (16 * 32 + 16) * 4;
      assert.equal(pixels[centre + 3], 255, 'the object is opaque');
      for (const c of colourSet(pixels)) assert.ok([0x2e3fcf, 0xf5a623].includes(c));
    }
  });
});

describe('frames with more colours than a GIF table holds', () => {
  test('Full RGB at 16 levels is quantised per frame to a local table close to the staged frame', () => {
    const stage = { ...STAGE_DEFAULTS, palette: 'rgb', levels: 16, dither: 'floyd' };
    assert.equal(stagePalette(stage), null);
    const frames = [0, 1].map((k) => colourfulFrame(96, 96, k));
    const { bytes, results } = encodeGif(frames, { width: 96, height: 96, delayCs: 4, stage });
    const decoded = decodeAll(bytes).frames;
    decoded.forEach(({ info, pixels }, i) => {
      assert.equal(results[i].method, 'quantised');
      assert.equal(info.has_local_palette, true);
      assert.ok(colourSet(pixels).size <= 256);
      const staged = applyStage({ width: 96, height: 96, data: frames[i] }, stage).data;
      let error = 0;
      for (let j = 0; j < pixels.length; j += 4) for (let c = 0; c < 3; c++) error += Math.abs(pixels[j + c] - staged[j + c]);
      assert.ok(error / (96 * 96 * 3) < 6, `mean channel error ${error / (96 * 96 * 3)} is too large`);
    });
  });

  test('the CRT bake (no fixed palette) keeps frames under 256 exact colours exact and quantises the rest', () => {
    const stage = { ...STAGE_DEFAULTS, crtBake: true };
    const frame = shadedFrame(48, 48, 1);
    const { bytes, plan } = encodeGif([frame], { width: 48, height: 48, delayCs: 4, stage });
    assert.equal(plan.globalColours, null);
    const staged = applyStage({ width: 48, height: 48, data: frame }, stage).data;
    const [{ pixels }] = decodeAll(bytes).frames;
    if (colourSet(staged).size <= 256) assert.deepEqual(pixels, new Uint8Array(staged.buffer));
    else assert.ok(colourSet(pixels).size <= 256);
  });

  test('quantising with transparency keeps one slot for it', () => {
    const w = 64, h = 64;
    const data = new Uint8ClampedArray(w * h * 4);
    for (let p = 0; p < w * h; p++) {
      data[p * 4] = p & 255; data[p * 4 + 1] = (p >> 4) & 255; data[p * 4 + 2] = (p * 7) & 255;
      data[p * 4 + 3] = p % 5 === 0 ? 0 : 255;
    }
    const frame = indexOwnColours(data, true);
    assert.equal(frame.method, 'quantised');
    assert.ok(frame.colours.length <= 256);
    assert.ok(frame.transparentIndex >= 0 && frame.transparentIndex <= 255);
    for (let p = 0; p < w * h; p++) assert.equal(frame.indices[p] === frame.transparentIndex, p % 5 === 0, `pixel ${p}`);
  });
});

describe('frames given without a stage', () => {
  test('a frame of few colours is written exactly with its own table', () => {
    const colours = [[1, 2, 3], [200, 10, 90], [255, 255, 255]];
    const data = new Uint8ClampedArray(10 * 10 * 4);
    for (let p = 0; p < 100; p++) { data.set(colours[p % 3], p * 4); data[p * 4 + 3] = 255; }
    const { bytes, results } = encodeGif([data], { width: 10, height: 10, delayCs: 10 });
    assert.equal(results[0].method, 'exact');
    const [{ pixels, info }] = decodeAll(bytes).frames;
    assert.equal(info.palette_size, 4);
    assert.deepEqual(pixels, new Uint8Array(data.buffer));
  });

  test('a pixel outside the given palette takes its nearest colour instead of failing', () => {
    const data = new Uint8ClampedArray([0x2e, 0x3f, 0xcf, 255, 0xf0, 0xa0, 0x20, 255]);
    const { bytes, results } = encodeGif([data], { width: 2, height: 1, delayCs: 10, palette: [[0x2e, 0x3f, 0xcf], [0xf5, 0xa6, 0x23]] });
    assert.equal(results[0].strays, 1);
    const [{ pixels }] = decodeAll(bytes).frames;
    assert.deepEqual([...pixels], [0x2e, 0x3f, 0xcf, 255, 0xf5, 0xa6, 0x23, 255]);
  });
});

describe('indexing against a known palette', () => {
  // Many colours, so remembered pixels collide in the lookup; strays; and
  // transparent pixels of every RGB, including the words an empty slot might hold.
  function mixedFrame(palette, pixels) {
    const data = new Uint8ClampedArray(pixels * 4);
    let seed = 7;
    const rand = (n) => { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; return (seed >>> 8) % n; };
    for (let p = 0; p < pixels; p++) {
      const kind = rand(10);
      const j = p * 4;
      if (kind === 0) data.set([rand(256), rand(256), rand(256), rand(256)], j); // stray or transparent, any alpha
      else if (kind === 1) data.set([1 + rand(3), 0, 0, 0], j);
      else { data.set(palette[rand(palette.length)], j); data[j + 3] = 128 + rand(128); }
    }
    return data;
  }

  function reference(data, palette, transparentIndex) {
    const lookup = new Map(palette.map(([r, g, b], i) => [(r << 16) | (g << 8) | b, i]));
    const indices = [];
    let strays = 0;
    for (let j = 0; j < data.length; j += 4) {
      if (transparentIndex >= 0 && data[j + 3] < 128) { indices.push(transparentIndex); continue; }
      const exact = lookup.get((data[j] << 16) | (data[j + 1] << 8) | data[j + 2]);
      if (exact !== undefined) { indices.push(exact); continue; }
      strays++;
      let best = 0, bestD = Infinity;
      palette.forEach(([r, g, b], i) => { const d = (r - data[j]) ** 2 + (g - data[j + 1]) ** 2 + (b - data[j + 2]) ** 2; if (d < bestD) { bestD = d; best = i; } });
      indices.push(best);
    }
    return { indices, strays };
  }

  const palette = Array.from({ length: 200 }, (_, i) => [(i * 37) & 255, (i * 91) & 255, i]);
  for (const { name, transparentIndex } of [{ name: 'opaque file', transparentIndex: -1 }, { name: 'file with a transparent slot', transparentIndex: 200 }]) {
    test(`every pixel gets the index a plain lookup gives (${name}), twice in a row`, () => {
      const table = ColourIndex.from(palette);
      for (const pixels of [5000, 777]) {
        const data = mixedFrame(palette, pixels);
        const expected = reference(data, palette, transparentIndex);
        const got = indexWithPalette(data, table, transparentIndex);
        assert.deepEqual([...got.indices], expected.indices);
        assert.equal(got.strays, expected.strays);
        assert.ok(got.strays > 0);
      }
    });
  }
});

describe('one-pass lookup and LZW for a known palette', () => {
  /** The two-pass reference: indices first, then LZW over them. */
  function twoPass(rgba, plan, table) {
    const frame = indexWithPalette(rgba, table, plan.transparentIndex);
    const bytes = encodeFrameChunk(frame, { width: plan.width, height: plan.height, delayCs: plan.delayCs, globalSize: plan.globalColours.length });
    return { bytes, strays: frame.strays };
  }

  const staged = (stage, w, h, k, options) => applyStage({ width: w, height: h, data: shadedFrame(w, h, k, options) }, stage).data;
  const rgb216 = { ...STAGE_DEFAULTS, palette: 'rgb', levels: 6, dither: 'bayer8' };
  const manyColours = Array.from({ length: 200 }, (_, i) => [(i * 37) & 255, (i * 91) & 255, i]);
  const cases = [
    { name: 'default stage, 480×480', w: 480, h: 480, palette: stagePalette(STAGE_DEFAULTS), frame: () => staged(STAGE_DEFAULTS, 480, 480, 1) },
    { name: 'default stage, transparent background', w: 96, h: 64, transparent: true, palette: stagePalette(STAGE_DEFAULTS),
      frame: () => staged(STAGE_DEFAULTS, 96, 64, 2, { transparentBg: true }) },
    { name: '216 colours through table resets', w: 200, h: 160, palette: stagePalette(rgb216), frame: () => staged(rgb216, 200, 160, 0.4) },
    { name: 'strays and transparent pixels of any RGB', w: 100, h: 50, transparent: true, palette: manyColours, frame: () => strayFrame(manyColours, 5000) },
    { name: 'strays in an opaque file', w: 100, h: 50, palette: manyColours, frame: () => strayFrame(manyColours, 5000) },
    { name: 'one stray pixel', w: 1, h: 1, palette: [[0, 0, 0], [255, 255, 255]], frame: () => Uint8ClampedArray.of(200, 200, 200, 255) },
  ];
  for (const c of cases) {
    test(`the bytes and stray count are those of indexing then compressing (${c.name})`, () => {
      const plan = planGif({ width: c.w, height: c.h, delayCs: 4, transparent: !!c.transparent, palette: c.palette });
      const table = globalLookup(plan);
      const rgba = c.frame();
      const expected = twoPass(rgba, plan, table);
      // Twice, so the second run meets the string table and word cache the first left behind;
      // then from an unaligned copy, which cannot be read as words in place.
      const unaligned = new Uint8ClampedArray(rgba.length + 1).subarray(1);
      unaligned.set(rgba);
      for (const input of [rgba, rgba, unaligned]) {
        const got = encodeFrame(input, plan, table);
        assert.equal(got.method, 'palette');
        assert.equal(got.strays, expected.strays);
        assert.deepEqual(got.bytes, expected.bytes);
      }
      if (c.name.includes('stray')) assert.ok(expected.strays > 0);
    });
  }

  function strayFrame(palette, pixels) {
    const data = new Uint8ClampedArray(pixels * 4);
    let seed = 11;
    const rand = (n) => { seed = (Math.imul(seed, 1103515245) + 12345) >>> 0; return (seed >>> 8) % n; };
    for (let p = 0; p < pixels; p++) {
      const kind = rand(10), j = p * 4;
      if (kind === 0) data.set([rand(256), rand(256), rand(256), rand(256)], j);
      else { data.set(palette[rand(palette.length)], j); data[j + 3] = 128 + rand(128); }
    }
    return data;
  }
});

describe('file structure and bad input', () => {
  test('colour table sizes', () => {
    for (const [n, bits] of [[1, 1], [2, 1], [3, 2], [4, 2], [5, 3], [16, 4], [17, 5], [216, 8], [256, 8]]) assert.equal(tableBits(n), bits, `${n} colours`);
  });

  test('mis-sized frames, bad sizes, short delays and missing frames are refused with a message', () => {
    const plan = planGif({ width: 4, height: 4, delayCs: 4, stage: { ...STAGE_DEFAULTS } });
    assert.throws(() => encodeFrame(new Uint8ClampedArray(4 * 3 * 4), plan), /48 bytes.*needs 64/);
    assert.throws(() => gifHeader({ width: 0, height: 4, globalColours: null }), /width/);
    assert.throws(() => planGif({ width: 70000, height: 4, delayCs: 4 }), /width/);
    assert.throws(() => planGif({ width: 4, height: 4, delayCs: 1 }), /delay/);
    const missingMiddle = [new Uint8Array(3)];
    missingMiddle[2] = new Uint8Array(3);
    assert.throws(() => assembleGif(planHeader(plan), missingMiddle), /frame 1/);
  });
});

describe('LZW', () => {
  /** Wraps indices in a one-frame GIF with a grey ramp table and reads the indices back through omggif. */
  function roundTrip(indices, width, height, bits) {
    const ramp = Array.from({ length: 1 << bits }, (_, i) => [i, 255 - i, i >> 1]);
    const frame = { indices, colours: null, transparentIndex: -1 };
    const bytes = assembleGif(gifHeader({ width, height, globalColours: ramp }), [encodeFrameChunk(frame, { width, height, delayCs: 2, globalSize: ramp.length })]);
    const reader = new GifReader(bytes);
    const pixels = new Uint8Array(width * height * 4);
    reader.decodeAndBlitFrameRGBA(0, pixels);
    return Uint8Array.from({ length: width * height }, (_, p) => pixels[p * 4]);
  }

  test('indices survive encoding for every code size, through table resets and at block edges', () => {
    let seed = 12345;
    const random = () => (seed = (Math.imul(seed, 1103515245) + 12345) >>> 0) / 2 ** 32;
    const cases = [
      { bits: 1, width: 1, height: 1, fill: () => 1 },
      { bits: 2, width: 3, height: 1, fill: (p) => p % 4 },
      { bits: 1, width: 480, height: 480, fill: (p) => ((p % 480) ^ ((p / 480) | 0)) & 1 }, // a Bayer-like checker
      { bits: 4, width: 200, height: 150, fill: () => Math.floor(random() * 16) }, // noise: many resets
      { bits: 8, width: 300, height: 200, fill: () => Math.floor(random() * 256) },
      { bits: 8, width: 256, height: 64, fill: (p) => (p >> 9) & 255 }, // long runs
      { bits: 3, width: 1021, height: 1, fill: (p) => (p * p) % 7 },
    ];
    for (const { bits, width, height, fill } of cases) {
      const indices = Uint8Array.from({ length: width * height }, (_, p) => fill(p));
      assert.deepEqual(roundTrip(indices, width, height, bits), indices, `${bits} bits, ${width}×${height}`);
    }
  });

  test('an index beyond the code size is refused, and the next frame encodes as if nothing happened', () => {
    const pattern = Uint8Array.from({ length: 3000 }, (_, p) => ((p * p) >> 3) % 4);
    const refused = pattern.slice();
    refused[2500] = 4;
    const clean = lzwEncode(pattern, 2);
    assert.throws(() => lzwEncode(refused, 2), /pixel 2500 has colour index 4/);
    assert.deepEqual(lzwEncode(pattern, 2), clean);
    assert.deepEqual(roundTrip(pattern, 100, 30, 2), pattern);
  });
});
