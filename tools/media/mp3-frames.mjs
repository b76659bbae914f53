// Reading MPEG audio frame headers and the LAME/Xing gapless tag from an MP3 file.
// Used to check the encoder's output and by the page tests that inspect the embedded sound.

const BITRATES_MPEG1_L3 = [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1];
const SAMPLE_RATES_MPEG1 = [44100, 48000, 32000, -1];
const CHANNEL_MODES = ['stereo', 'joint stereo', 'dual channel', 'mono'];
export const SAMPLES_PER_FRAME = 1152;

/** Size in bytes of a leading ID3v2 tag (0 if none). */
export function id3v2Length(bytes) {
  if (bytes.length < 10 || bytes[0] !== 0x49 || bytes[1] !== 0x44 || bytes[2] !== 0x33) return 0;
  const size = (bytes[6] << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
  const footer = bytes[5] & 0x10 ? 10 : 0;
  return 10 + size + footer;
}

/** Decodes one MPEG-1 Layer III header at offset, or returns null if there is none. */
export function readFrameHeader(bytes, offset) {
  if (offset + 4 > bytes.length) return null;
  const h = ((bytes[offset] << 24) | (bytes[offset + 1] << 16) | (bytes[offset + 2] << 8) | bytes[offset + 3]) >>> 0;
  if (h >>> 21 !== 0x7ff) return null;
  const version = (h >>> 19) & 3; // 3 = MPEG-1
  const layer = (h >>> 17) & 3; // 1 = Layer III
  if (version !== 3 || layer !== 1) return { offset, mpeg1: version === 3, layer3: layer === 1 };
  const bitrate = BITRATES_MPEG1_L3[(h >>> 12) & 15];
  const sampleRate = SAMPLE_RATES_MPEG1[(h >>> 10) & 3];
  if (bitrate <= 0 || sampleRate <= 0) return null;
  const padding = (h >>> 9) & 1;
  return {
    offset,
    mpeg1: true,
    layer3: true,
    crc: ((h >>> 16) & 1) === 0,
    bitrate,
    sampleRate,
    padding,
    channelMode: CHANNEL_MODES[(h >>> 6) & 3],
    length: Math.floor((144000 * bitrate) / sampleRate) + padding,
  };
}

/** The Xing/Info tag and the LAME extension inside the first frame, if present. */
export function readGaplessTag(bytes, frame) {
  const sideInfo = frame.channelMode === 'mono' ? 17 : 32;
  let p = frame.offset + 4 + (frame.crc ? 2 : 0) + sideInfo;
  const id = String.fromCharCode(...bytes.subarray(p, p + 4));
  if (id !== 'Xing' && id !== 'Info') return null;
  const u32 = (at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
  const flags = u32(p + 4);
  p += 8;
  const tag = { id };
  if (flags & 1) { tag.frames = u32(p); p += 4; }
  if (flags & 2) { tag.bytes = u32(p); p += 4; }
  if (flags & 4) p += 100;
  if (flags & 8) p += 4;
  const encoder = String.fromCharCode(...bytes.subarray(p, p + 9));
  if (encoder.startsWith('LAME') || encoder.startsWith('Lavc') || encoder.startsWith('Lavf')) {
    tag.encoder = encoder.replace(/\0+$/, '').trim();
    tag.encoderDelay = (bytes[p + 21] << 4) | (bytes[p + 22] >> 4);
    tag.padding = ((bytes[p + 22] & 15) << 8) | bytes[p + 23];
  }
  return tag;
}

/**
 * Walks every frame. Returns { id3Bytes, frames: [header…], tag, audioFrames, trailing } where
 * audioFrames excludes the first frame when that one only carries the Xing/Info tag, and
 * trailing counts bytes after the last frame (an ID3v1 tag's 128 bytes, for example).
 */
export function scanMp3(bytes) {
  const id3Bytes = id3v2Length(bytes);
  const frames = [];
  let offset = id3Bytes;
  while (offset < bytes.length) {
    const header = readFrameHeader(bytes, offset);
    if (!header || !header.layer3 || !header.mpeg1) break;
    frames.push(header);
    offset += header.length;
  }
  const tag = frames.length ? readGaplessTag(bytes, frames[0]) : null;
  return { id3Bytes, frames, tag, audioFrames: frames.length - (tag ? 1 : 0), trailing: bytes.length - offset };
}
