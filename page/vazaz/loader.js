// Turns a file into VAZAZ's working image: decoded off the page thread where the platform allows
// (createImageBitmap), scaled once to the working size, flattened onto black (the console's
// surface, so transparent parts read as black in every view), and read back as RGBA pixels.
// The flattening and the read-back of a large image are the costly part: they run where the
// jobs run (the worker) whenever the platform lets a worker draw.
import { workingSize, WORKING_MAX_SIDE } from './geometry.js';

export class LoadError extends Error {
  constructor(message) { super(message); this.name = 'LoadError'; }
}

/** The size the platform reports for the file, read from its header without a full decode. */
function naturalSize(url) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.decoding = 'async';
    img.onload = () => resolve({ img, width: img.naturalWidth, height: img.naturalHeight });
    img.onerror = () => reject(new LoadError('CANNOT DECODE'));
    img.src = url;
  });
}

/** Lets the element drop its picture: a decoded image lives outside the JS heap, unseen by its collector. */
function letGo(img) {
  img.onload = null;
  img.onerror = null;
  img.removeAttribute('src');
}

/** Gives a canvas's pixels back at once rather than whenever the collector gets to it. */
export function emptyCanvas(canvas) {
  canvas.width = 0;
  canvas.height = 0;
}

export const isSvg = (file) => file.type === 'image/svg+xml' || /\.svgz?$/i.test(file.name || '');

/**
 * Draws `source` over black onto a 2D context of width × height (its canvas empty) and reads the
 * pixels back: the working image as every view sees it, transparent parts black (the console's
 * surface). And where any of the picture is not opaque, the picture as drawn, its transparency
 * kept, on a canvas of its own: RED3O's TARGET reads a transparent pixel as no return, where
 * every view reads it as black. An opaque picture over black is itself: drawn and read once.
 * @param {(width: number, height: number) => OffscreenCanvas|HTMLCanvasElement} makeCanvas
 * @returns {{pixels: ImageData, clear: OffscreenCanvas|HTMLCanvasElement|null}} `pixels`
 *   flattened; `clear` null for an opaque picture
 */
export function flattenKeepingClear(ctx, source, width, height, makeCanvas) {
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  ctx.drawImage(source, 0, 0, width, height);
  const drawn = ctx.getImageData(0, 0, width, height);
  // Alpha is the top byte of each pixel read as a little-endian word, as every platform here is.
  const words = new Uint32Array(drawn.data.buffer, drawn.data.byteOffset, width * height);
  let opaque = true;
  for (let i = 0; i < words.length; i++) if (words[i] < 0xff000000) { opaque = false; break; }
  if (opaque) return { pixels: drawn, clear: null };
  const clear = makeCanvas(width, height);
  clear.getContext('2d').drawImage(ctx.canvas, 0, 0);
  // Black under what is drawn: the same as drawing it over black.
  ctx.globalCompositeOperation = 'destination-over';
  ctx.fillStyle = '#000';
  ctx.fillRect(0, 0, width, height);
  ctx.globalCompositeOperation = 'source-over';
  return { pixels: ctx.getImageData(0, 0, width, height), clear };
}

const pageCanvas = (width, height) => {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas;
};

/**
 * Flattens and reads back on the page: only where the jobs cannot (no OffscreenCanvas there).
 * @returns {Promise<{bitmap: ImageBitmap|HTMLCanvasElement, pixels: ImageData,
 *   clear: HTMLCanvasElement|null}>} `clear`: see flattenKeepingClear()
 */
export async function flattenOnPage(source, width, height) {
  const canvas = pageCanvas(width, height);
  let pixels;
  let clear;
  try {
    ({ pixels, clear } = flattenKeepingClear(canvas.getContext('2d', { willReadFrequently: true }), source, width, height, pageCanvas));
  } catch {
    throw new LoadError('CANNOT DECODE');
  }
  let bitmap = canvas;
  if (typeof createImageBitmap === 'function') {
    try { bitmap = await createImageBitmap(canvas); } catch { bitmap = canvas; }
  }
  if (bitmap !== canvas) emptyCanvas(canvas);
  return { bitmap, pixels, clear };
}

/**
 * Whether the platform draws nothing of the file: it does not decode, or no pixel of it comes
 * out with any opacity. A JPEG has no transparency of its own, so one drawn as nothing is one
 * the platform could not decode either, although its header gave it a size.
 */
export async function drawsNothing(file) {
  const url = URL.createObjectURL(file);
  try {
    let img;
    try {
      ({ img } = await naturalSize(url));
      await img.decode();
    } catch {
      return true;
    }
    const side = 32;
    const canvas = document.createElement('canvas');
    canvas.width = side;
    canvas.height = side;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.drawImage(img, 0, 0, side, side);
    const data = ctx.getImageData(0, 0, side, side).data;
    emptyCanvas(canvas);
    letGo(img);
    for (let i = 3; i < data.length; i += 4) if (data[i]) return false;
    return true;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** The checks every file passes before it is decoded. @throws {LoadError} */
function checkFile(file) {
  if (!file || typeof file.size !== 'number') throw new LoadError('NO FILE');
  if (file.size === 0) throw new LoadError('EMPTY FILE');
  // A declared type that is not an image is refused before any decoding; files without a
  // declared type (common for drops) are left for the decoder to judge.
  if (file.type && !file.type.startsWith('image/')) throw new LoadError('NOT AN IMAGE');
}

/** The header of the file at `url` read: the element, the picture's own size and the working size. */
async function sizeAt(file, url, maxSide) {
  let natural;
  try {
    natural = await naturalSize(url);
  } catch {
    throw new LoadError(file.type ? 'CANNOT DECODE' : 'NOT AN IMAGE');
  }
  // An SVG without a size of its own still draws; give it a sensible one.
  const sourceWidth = natural.width || 1024;
  const sourceHeight = natural.height || (natural.width ? natural.width : 1024);
  return { img: natural.img, sourceWidth, sourceHeight, ...workingSize(sourceWidth, sourceHeight, maxSide) };
}

/**
 * The picture's size as the platform reports it (its header read, turned as it is shown), and
 * the working size, without decoding it.
 * @returns {Promise<{width: number, height: number, sourceWidth: number, sourceHeight: number}>}
 * @throws {LoadError} as decodeImageFile
 */
export async function imageFileSize(file, { maxSide = WORKING_MAX_SIDE } = {}) {
  checkFile(file);
  const url = URL.createObjectURL(file);
  try {
    const { img, ...size } = await sizeAt(file, url, maxSide);
    letGo(img);
    return size;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * Decodes a file at the working size, off the page thread where the platform allows
 * (createImageBitmap). The result is not yet flattened: the jobs do that, and read the pixels
 * back, on the worker.
 * @param {File|Blob} file
 * @param {{maxSide?: number}} [o]
 * @returns {Promise<{source: ImageBitmap|HTMLCanvasElement, width: number, height: number,
 *   sourceWidth: number, sourceHeight: number}>} `source` is a canvas only where the platform
 *   has no createImageBitmap
 * @throws {LoadError} "EMPTY FILE", "NOT AN IMAGE" or "CANNOT DECODE"
 */
export async function decodeImageFile(file, { maxSide = WORKING_MAX_SIDE } = {}) {
  checkFile(file);
  const url = URL.createObjectURL(file);
  let natural = null;
  try {
    natural = await sizeAt(file, url, maxSide);
    const size = { width: natural.width, height: natural.height };
    const done = (source) => ({ source, ...size, sourceWidth: natural.sourceWidth, sourceHeight: natural.sourceHeight });

    const bitmaps = typeof createImageBitmap === 'function';
    if (bitmaps && !isSvg(file)) {
      try {
        return done(await createImageBitmap(file, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' }));
      } catch {
        // the element below decodes what the bitmap path refuses
      }
    }
    // Drawn by the page (SVG, or what the bitmap path refused), then handed on as a bitmap.
    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext('2d');
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    try {
      ctx.drawImage(natural.img, 0, 0, size.width, size.height);
    } catch {
      throw new LoadError('CANNOT DECODE');
    }
    if (!bitmaps) return done(canvas);
    let bitmap;
    try {
      bitmap = await createImageBitmap(canvas);
    } catch {
      return done(canvas);
    }
    emptyCanvas(canvas);
    return done(bitmap);
  } finally {
    if (natural) letGo(natural.img);
    URL.revokeObjectURL(url);
  }
}
