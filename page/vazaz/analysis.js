// ASCII and EXTRACT look at the picture through a reduced copy: at most ANALYSIS_WIDTH pixels
// across, each the mean of the pixels it covers. That is two or more pixels per character at the
// widest ASCII grid, and about as many pixels as EXTRACT samples anyway; both then cost the same
// for a photograph as for a thumbnail. The copy comes either from the working image or, sooner,
// from a JPEG decoded at a reduced scale (the decoder averages 8 × 8 blocks itself, far faster
// than decoding every pixel), which is the same picture averaged over slightly different cells.
// The platform's scaled decoder serves where there is one (Chromium's ImageDecoder, faster there
// than ours); elsewhere, WebKit among them, our own decoder brings the copy (jpeg-reduced.js).
import { cellColours, COLS_MAX } from './ascii-art.js';
import { decodeJpegReduced } from './jpeg-reduced.js';

export const ANALYSIS_WIDTH = 2 * COLS_MAX;
const OWN_MAX_PIXELS = 4e6;

/**
 * @param {{width: number, height: number, data: Uint8ClampedArray|Uint8Array}} image opaque RGBA
 * @param {typeof cellColours} [cells] cellColours() or another with the same results
 * @returns the image itself when it is no wider than `maxWidth`, else its box-filtered copy
 */
export function analysisImage(image, maxWidth = ANALYSIS_WIDTH, cells = cellColours) {
  if (image.width <= maxWidth) return image;
  const height = Math.max(1, Math.round((image.height * maxWidth) / image.width));
  return { width: maxWidth, height, data: cells(image, maxWidth, height) };
}

/**
 * The size to ask a JPEG decoder for: the smallest of its scales (n / 8 of each side) that is
 * still at least `minWidth` across, or null when no scale below the full size is that wide.
 */
export function reducedDecodeSize(width, height, minWidth = ANALYSIS_WIDTH) {
  for (let n = 1; n < 8; n++) {
    const w = Math.ceil((width * n) / 8);
    if (w >= minWidth) return { width: w, height: Math.ceil((height * n) / 8) };
  }
  return null;
}

/**
 * A JPEG's stored size and EXIF orientation (1 when it has none), read from its header; null
 * when the bytes are not a JPEG or the frame header is not within them.
 * @param {Uint8Array} bytes the start of the file
 */
export function jpegHeader(bytes) {
  if (bytes.length < 4 || bytes[0] !== 0xff || bytes[1] !== 0xd8) return null;
  let orientation = 1;
  let p = 2;
  while (p + 4 <= bytes.length) {
    if (bytes[p] !== 0xff) return null;
    const marker = bytes[p + 1];
    if (marker === 0xff) { p++; continue; } // fill byte
    if (marker === 0x01 || (marker >= 0xd0 && marker <= 0xd8)) { p += 2; continue; } // no length
    const length = (bytes[p + 2] << 8) | bytes[p + 3];
    if (length < 2) return null;
    const at = p + 4;
    if (marker === 0xe1) orientation = exifOrientation(bytes.subarray(at, Math.min(bytes.length, at + length - 2))) || orientation;
    // Start of frame, any coding (C4 DHT, C8 JPG and CC DAC share the range but are not frames).
    if (marker >= 0xc0 && marker <= 0xcf && marker !== 0xc4 && marker !== 0xc8 && marker !== 0xcc) {
      if (at + 5 > bytes.length) return null;
      const height = (bytes[at + 1] << 8) | bytes[at + 2];
      const width = (bytes[at + 3] << 8) | bytes[at + 4];
      return width && height ? { width, height, orientation } : null;
    }
    p = at + length - 2;
  }
  return null;
}

/** The orientation tag of an APP1 EXIF block, or 0 when it has none. */
function exifOrientation(seg) {
  if (seg.length < 14 || String.fromCharCode(...seg.subarray(0, 4)) !== 'Exif') return 0;
  const tiff = seg.subarray(6);
  const little = tiff[0] === 0x49 && tiff[1] === 0x49;
  if (!little && !(tiff[0] === 0x4d && tiff[1] === 0x4d)) return 0;
  const u16 = (i) => (i + 2 <= tiff.length ? (little ? tiff[i] | (tiff[i + 1] << 8) : (tiff[i] << 8) | tiff[i + 1]) : -1);
  const u32 = (i) => (i + 4 <= tiff.length ? (little ? (u16(i) + u16(i + 2) * 65536) : (u16(i) * 65536 + u16(i + 2))) : -1);
  const ifd = u32(4);
  const entries = u16(ifd);
  if (ifd < 0 || entries < 0) return 0;
  for (let e = 0; e < entries; e++) {
    const entry = ifd + 2 + e * 12;
    if (u16(entry) === 0x0112) return Math.max(0, u16(entry + 8));
  }
  return 0;
}

/** Whether a file may be a JPEG: by its type, or by its name where it has no type (drops). */
export function mayBeJpeg(file) {
  if (!file) return false;
  if (file.type) return file.type === 'image/jpeg';
  return /\.(jpe?g|jfif)$/i.test(file.name || '');
}

/**
 * Decodes a JPEG at a reduced scale and reads it back over black: with the platform's scaled
 * decoder where there is one, else with our own. Null for other formats (no cheaper decode
 * exists), for pictures too small to gain from it, for pictures stored turned (EXIF
 * orientation: the reduced copy is not sure to be turned as the full decode is), for what
 * neither decoder takes, and for damaged files (the full decode says what is wrong with them).
 * @param {Blob|ArrayBuffer} file the file, or its bytes (read by a caller that knows it may be a JPEG)
 * @param {{platform?: boolean, kernel?: object}} [o] `platform: false` leaves the platform's
 *   decoder out; `kernel`: our decoder's WebAssembly loops (jpeg-kernel.js)
 * @returns {Promise<{own: {width: number, height: number},
 *   image: {width: number, height: number, data: Uint8ClampedArray}, by: 'platform'|'own'} | null>}
 */
export async function decodeReduced(file, { platform = true, kernel = null } = {}) {
  let bytes = file;
  if (!(file instanceof ArrayBuffer)) {
    if (!mayBeJpeg(file)) return null;
    try {
      // The file is read once, whole, and the decoder is handed the bytes: in Chromium, reading
      // a slice for the header and then streaming the file to the decoder took twice as long
      // (each read of a file is a round trip to the browser process; a streamed decode waits on
      // every chunk).
      bytes = await file.arrayBuffer();
    } catch {
      return null;
    }
  }
  const head = jpegHeader(new Uint8Array(bytes));
  if (!head || head.orientation !== 1) return null;
  if (platform) {
    const image = await platformReduced(bytes, head);
    if (image) return { own: { width: head.width, height: head.height }, image, by: 'platform' };
  }
  const image = ownReduced(new Uint8Array(bytes), head, kernel);
  return image && { own: { width: head.width, height: head.height }, image, by: 'own' };
}

/** Our own decode at an eighth, or a quarter, whichever is the smaller still ANALYSIS_WIDTH across. */
function ownReduced(bytes, head, kernel) {
  const scale = [8, 4].find((s) => Math.ceil(head.width / s) >= ANALYSIS_WIDTH);
  // Past this the copy's own planes would take hundreds of MB: the full decode's scaling copes.
  if (!scale || (head.width / scale) * (head.height / scale) > OWN_MAX_PIXELS) return null;
  try {
    const out = decodeJpegReduced(bytes, { scale, kernel });
    return out && { width: out.width, height: out.height, data: out.data };
  } catch {
    return null;
  }
}

/** The platform's decode at the reduced size; null where it has none or does not scale. */
async function platformReduced(bytes, head) {
  if (typeof ImageDecoder !== 'function' || typeof OffscreenCanvas !== 'function') return null;
  const want = reducedDecodeSize(head.width, head.height);
  if (!want) return null;
  let decoder = null;
  let frame = null;
  try {
    decoder = new ImageDecoder({ data: bytes, type: 'image/jpeg', desiredWidth: want.width, desiredHeight: want.height });
    frame = (await decoder.decode()).image;
    const width = frame.displayWidth;
    const height = frame.displayHeight;
    // Anything but the picture upright at a scale of its own is left to the full decode.
    if (Math.abs(width / height - head.width / head.height) > 0.02) return null;
    return (await copiedPixels(frame, width, height)) || drawnPixels(frame, width, height);
  } catch {
    return null;
  } finally {
    if (frame) frame.close();
    if (decoder) decoder.close();
  }
}

/**
 * The frame's pixels copied out as RGBA where the platform converts them itself (much quicker
 * than drawing and reading back); null where it cannot. A JPEG is
 * opaque, so alpha is set rather than taken from the frame's unused fourth byte.
 */
async function copiedPixels(frame, width, height) {
  if (typeof frame.copyTo !== 'function') return null;
  const data = new Uint8ClampedArray(width * height * 4);
  try {
    await frame.copyTo(data, { format: 'RGBA', colorSpace: 'srgb', rect: { x: 0, y: 0, width, height } });
  } catch {
    return null;
  }
  for (let i = 3; i < data.length; i += 4) data[i] = 255;
  return { width, height, data };
}

/** The frame drawn over black and read back: the way every platform with OffscreenCanvas has. */
function drawnPixels(frame, width, height) {
  const ctx = new OffscreenCanvas(width, height).getContext('2d', { willReadFrequently: true });
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, width, height);
  ctx.drawImage(frame, 0, 0, width, height);
  return ctx.getImageData(0, 0, width, height);
}
