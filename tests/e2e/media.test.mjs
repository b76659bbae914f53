// The embedded media as the built page carries them: each data URI is decoded and its
// format checked (GIF blocks, PNG header and pixels, every MP3 frame and the gapless tag),
// then the engine (Chromium, or the host's WebKitGTK with its GStreamer sound) is asked to
// decode them as the page would.
import { test, describe, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import omggif from 'omggif';
import pngjs from 'pngjs';
import { ENGINE, ROOT, launchBrowser } from './lib/browser.mjs';
import { scanMp3, SAMPLES_PER_FRAME } from '../../tools/media/mp3-frames.mjs';

const { GifReader } = omggif;
const { PNG } = pngjs;
const PAGE = path.join(ROOT, 'dist/index.html');

function pngHeader(bytes) {
  const signature = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  assert.deepEqual([...bytes.subarray(0, 8)], signature, 'PNG signature');
  assert.equal(bytes.toString('ascii', 12, 16), 'IHDR', 'IHDR comes first');
  return {
    width: bytes.readUInt32BE(16),
    height: bytes.readUInt32BE(20),
    bitDepth: bytes[24],
    colorType: bytes[25],
    interlace: bytes[28],
  };
}

/** Every embedded medium of the page, sorted into the five roles by format and size. */
function embeddedMedia(html) {
  const found = { logo: [], rockerOff: [], rockerOn: [], portrait: [], startup: [] };
  for (const [, mime, base64] of html.matchAll(/data:(image\/gif|image\/png|audio\/mpeg);base64,([A-Za-z0-9+/=]+)/g)) {
    const bytes = Buffer.from(base64, 'base64');
    const entry = { mime, base64, bytes };
    if (mime === 'audio/mpeg') found.startup.push(entry);
    else if (mime === 'image/gif' && bytes.readUInt16LE(6) === 540 && bytes.readUInt16LE(8) === 540) found.logo.push(entry);
    else if (mime === 'image/png') {
      const { width, height } = pngHeader(bytes);
      const role = { '85x191': 'rockerOff', '83x190': 'rockerOn', '1000x1000': 'portrait' }[`${width}x${height}`];
      if (role) found[role].push(entry);
    }
  }
  return found;
}

const DESCRIPTIONS = {
  logo: 'the logo animation (GIF 540 × 540) from %MEDIA:logo.gif%',
  rockerOff: 'the rocker-off photograph (PNG 85 × 191) from %MEDIA:rocker-off.png%',
  rockerOn: 'the rocker-on photograph (PNG 83 × 190) from %MEDIA:rocker-on.png%',
  portrait: 'the ASA portrait (PNG 1000 × 1000) from %MEDIA:asa.png%',
  startup: 'the start-up sound (audio/mpeg) from %MEDIA:startup.mp3%',
};

let media;
before(() => {
  assert.ok(existsSync(PAGE), 'dist/index.html is missing: run `make page` first');
  media = embeddedMedia(readFileSync(PAGE, 'utf8'));
});

/** The one medium of a role; every copy in the page must be the same bytes. */
function only(role) {
  const copies = media[role];
  assert.ok(copies.length > 0, `dist/index.html carries no data URI for ${DESCRIPTIONS[role]}`);
  for (const copy of copies) assert.equal(copy.base64, copies[0].base64, `every copy of ${DESCRIPTIONS[role]} is identical`);
  return copies[0].bytes;
}

describe('logo animation', () => {
  let bytes;
  let reader;
  before(() => {
    bytes = only('logo');
    reader = new GifReader(new Uint8Array(bytes));
  });

  test('is a looping GIF89a of 37 full-canvas 30 ms frames with 256-entry tables', () => {
    assert.equal(bytes.toString('ascii', 0, 6), 'GIF89a');
    assert.equal(bytes[10] & 0x87, 0x87, 'global colour table present with 256 entries');
    assert.equal(reader.width, 540);
    assert.equal(reader.height, 540);
    assert.equal(reader.loopCount(), 0, 'NETSCAPE2.0 loop count 0 (forever)');
    assert.equal(reader.numFrames(), 37);
    for (let i = 0; i < reader.numFrames(); i++) {
      const f = reader.frameInfo(i);
      const where = `frame ${i + 1}`;
      assert.deepEqual([f.x, f.y, f.width, f.height], [0, 0, 540, 540], `${where} covers the canvas`);
      assert.equal(f.delay, 3, `${where} lasts 30 ms`);
      assert.equal(f.disposal, 1, `${where} is left in place`);
      assert.equal(f.interlaced, false, `${where} is not interlaced`);
      assert.equal(f.transparent_index, null, `${where} has no transparency`);
      assert.equal(f.has_local_palette, i > 0, `${where} ${i ? 'brings a local' : 'uses the global'} table`);
      assert.equal(f.palette_size, 256, `${where} table has 256 entries`);
    }
  });

  test('shows a disc turning over, with only the credit mark outside the round crop', () => {
    const rgba = new Uint8Array(540 * 540 * 4);
    const widths = [];
    let creditPixels = 0;
    for (let i = 0; i < reader.numFrames(); i++) {
      reader.decodeAndBlitFrameRGBA(i, rgba);
      const lit = (x, y) => {
        const o = (y * 540 + x) * 4;
        return rgba[o] + rgba[o + 1] + rgba[o + 2] > 30;
      };
      let left = 540;
      let right = -1;
      for (let x = 0; x < 540; x++) if (lit(x, 150)) { left = Math.min(left, x); right = x; }
      widths.push(right - left + 1);
      for (let y = 0; y < 540; y++) {
        for (let x = 0; x < 540; x++) {
          if (Math.hypot(x + 0.5 - 270, y + 0.5 - 270) <= 270 || !lit(x, y)) continue;
          assert.ok(x < 120 && y > 480, `frame ${i + 1}: lit pixel at ${x},${y} outside the crop and away from the lower-left credit`);
          if (i === 0) creditPixels++;
        }
      }
    }
    assert.ok(creditPixels > 20, 'a credit mark sits in the lower-left corner');
    assert.ok(Math.max(...widths) > 380 && Math.min(...widths) < 60, `disc width swings as it turns (${Math.min(...widths)}–${Math.max(...widths)} px)`);
  });

  test('stays compact', () => {
    assert.ok(bytes.length < 1_000_000, `logo is ${bytes.length} bytes`);
  });
});

describe('rocker photographs', () => {
  const cases = [
    { role: 'rockerOff', width: 85, height: 191, colorType: 2 },
    { role: 'rockerOn', width: 83, height: 190, colorType: 6 },
  ];
  for (const { role, width, height, colorType } of cases) {
    test(`${role}: ${width} × ${height}, 8-bit, colour type ${colorType}, opaque`, () => {
      const bytes = only(role);
      assert.deepEqual(pngHeader(bytes), { width, height, bitDepth: 8, colorType, interlace: 0 });
      const { data } = PNG.sync.read(bytes);
      for (let p = 3; p < data.length; p += 4) assert.equal(data[p], 255, `${role} is fully opaque`);
    });
  }

  test('off is dark with a red strip at its upper end; on is lit orange-red', () => {
    const mean = (png, fromY, toY) => {
      const sum = [0, 0, 0];
      let n = 0;
      for (let y = Math.round(fromY * png.height); y < Math.round(toY * png.height); y++) {
        for (let x = Math.round(png.width * 0.3); x < Math.round(png.width * 0.7); x++) {
          const o = (y * png.width + x) * 4;
          for (let c = 0; c < 3; c++) sum[c] += png.data[o + c];
          n++;
        }
      }
      return sum.map((s) => s / n);
    };
    const off = PNG.sync.read(only('rockerOff'));
    const on = PNG.sync.read(only('rockerOn'));
    const [offR, offG, offB] = mean(off, 0.3, 0.9);
    assert.ok(offR + offG + offB < 3 * 60, 'off face is dark');
    let redStripRows = 0;
    for (let y = 0; y < off.height * 0.2; y++) {
      const o = (y * off.width + Math.floor(off.width / 2)) * 4;
      if (off.data[o] > 150 && off.data[o + 1] < 90) redStripRows++;
    }
    assert.ok(redStripRows >= 2, 'a red-lit strip near the top of the off face');
    const [onR, onG, onB] = mean(on, 0.2, 0.8);
    assert.ok(onR > 150 && onR > onG * 1.5 && onG > onB, `on face is lit orange-red (mean ${onR.toFixed(0)},${onG.toFixed(0)},${onB.toFixed(0)})`);
  });
});

describe('ASA portrait', () => {
  test('is a 1000 × 1000 8-bit RGBA PNG, opaque, dots near #f4f6ff on a #010401 ground', () => {
    const bytes = only('portrait');
    assert.deepEqual(pngHeader(bytes), { width: 1000, height: 1000, bitDepth: 8, colorType: 6, interlace: 0 });
    const { data } = PNG.sync.read(bytes);
    let ground = 0;
    let brightest = 0;
    let brightestColour;
    const colours = new Set();
    for (let p = 0; p < data.length; p += 4) {
      assert.equal(data[p + 3], 255, 'portrait is fully opaque');
      const [r, g, b] = [data[p], data[p + 1], data[p + 2]];
      if (r === 1 && g === 4 && b === 1) ground++;
      colours.add((r << 16) | (g << 8) | b);
      if (r + g + b > brightest) {
        brightest = r + g + b;
        brightestColour = [r, g, b];
      }
    }
    const share = ground / 1e6;
    assert.ok(share > 0.8 && share < 0.9, `ground #010401 covers about 85 % (${(share * 100).toFixed(1)} %)`);
    const distance = Math.hypot(brightestColour[0] - 0xf4, brightestColour[1] - 0xf6, brightestColour[2] - 0xff);
    assert.ok(distance < 12, `dots are near #f4f6ff (brightest ${brightestColour})`);
    assert.ok(colours.size > 100, `dot edges are anti-aliased (${colours.size} colours)`);
  });
});

describe('start-up sound', () => {
  test('every frame is MPEG-1 Layer III, 64 kbit/s, 44.1 kHz, joint stereo; about 26.8 s with a gapless tag', () => {
    const bytes = only('startup');
    const { frames, tag, audioFrames, trailing } = scanMp3(new Uint8Array(bytes));
    assert.ok(frames.length > 1000, `frames found (${frames.length})`);
    assert.ok(trailing === 0 || (trailing === 128 && bytes.toString('ascii', bytes.length - 128, bytes.length - 125) === 'TAG'),
      `nothing but frames after the tag (${trailing} stray bytes)`);
    for (const f of frames) {
      assert.ok(f.bitrate === 64 && f.sampleRate === 44100 && f.channelMode === 'joint stereo',
        `frame at byte ${f.offset}: ${f.bitrate} kbit/s, ${f.sampleRate} Hz, ${f.channelMode}`);
    }
    const seconds = (frames.length * SAMPLES_PER_FRAME) / 44100;
    assert.ok(Math.abs(seconds - 26.8) < 0.1, `lasts about 26.8 s (${seconds.toFixed(2)} s)`);
    assert.ok(tag, 'first frame carries a Xing/Info tag');
    assert.equal(tag.id, 'Info', 'constant bit rate is marked Info');
    assert.equal(tag.frames, audioFrames, 'tag counts the audio frames');
    assert.ok(tag.encoder?.startsWith('LAME'), 'LAME extension present');
    assert.ok(tag.encoderDelay > 0 && tag.padding >= 0, 'encoder delay and padding recorded');
    const programme = (audioFrames * SAMPLES_PER_FRAME - tag.encoderDelay - tag.padding) / 44100;
    assert.ok(programme > 26.5 && programme < 26.85, `gapless programme length ${programme.toFixed(3)} s`);
  });
});

describe(`in ${ENGINE}`, () => {
  let browser;
  let page;
  before(async () => {
    browser = await launchBrowser();
    page = await browser.newPage();
  });
  after(() => browser?.close());

  const dataUri = (role) => `data:${media[role][0].mime};base64,${only(role).toString('base64')}`;
  const pictures = [
    { role: 'logo', size: [540, 540] },
    { role: 'rockerOff', size: [85, 191] },
    { role: 'rockerOn', size: [83, 190] },
    { role: 'portrait', size: [1000, 1000] },
  ];
  for (const { role, size } of pictures) {
    test(`${role} decodes at ${size.join(' × ')}`, async () => {
      const decoded = await page.evaluate(async (src) => {
        const img = new Image();
        img.src = src;
        await img.decode();
        return [img.naturalWidth, img.naturalHeight];
      }, dataUri(role));
      assert.deepEqual(decoded, size);
    });
  }

  test('the start-up sound loads with its gapless length', async () => {
    const duration = await page.evaluate((src) => new Promise((resolve) => {
      const audio = new Audio();
      audio.preload = 'metadata';
      audio.onloadedmetadata = () => resolve(audio.duration);
      audio.onerror = () => resolve(`media error ${audio.error?.code}`);
      audio.src = src;
    }), dataUri('startup'));
    assert.equal(typeof duration, 'number', `audio decodes (${duration})`);
    assert.ok(Math.abs(duration - 26.75) < 0.1, `${ENGINE} plays ${duration} s`);
  });

  test('the start-up sound decodes to stereo sound throughout, not silence', async () => {
    const levels = await page.evaluate(async (base64) => {
      const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
      const buffer = await new OfflineAudioContext(2, 44100, 44100).decodeAudioData(bytes.buffer);
      const rms = (from, to) => {
        let sum = 0;
        for (let c = 0; c < 2; c++) {
          const data = buffer.getChannelData(c);
          for (let i = Math.round(from * 44100); i < Math.round(to * 44100); i++) sum += data[i] * data[i];
        }
        return 10 * Math.log10(sum / (2 * (to - from) * 44100));
      };
      const seconds = [];
      for (let t = 1; t < 25; t += 4) seconds.push(rms(t, t + 1));
      return { channels: buffer.numberOfChannels, length: buffer.duration, seconds };
    }, only('startup').toString('base64'));
    assert.equal(levels.channels, 2);
    for (const level of levels.seconds) assert.ok(level > -45, `every stretch is audible (${levels.seconds.map((l) => l.toFixed(1)).join(', ')} dBFS)`);
  });
});
