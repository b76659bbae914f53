// Turns a file into VAZAZ's working image: decoded off the page thread where the platform allows
// (createImageBitmap), scaled once to the working size, flattened onto black (the console's
// surface, so transparent parts read as black in every view), and read back as RGBA pixels.
// The flattening and the read-back of a large image are the costly part: they run where the
// jobs run (the worker) whenever the platform lets a worker draw.
import { workingSize, WORKING_MAX_SIDE } from './geometry.js';
import { svgAtSize, svgCost, svgSizeRefusal, svgText, SvgRefusal, SVG_MAX_BYTES } from './svg-guard.js';

/**
 * Bytes of one picture file at the most, whatever its type: judged from the file's size before
 * any of it is read, since every decoder here holds the whole file in memory. (The desktop
 * host hands a drop to the page in memory up to the same amount.)
 */
export const MAX_FILE_BYTES = 64 << 20;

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

const sizeText = (bytes) => (bytes >= 1 << 30 ? `${(bytes / (1 << 30)).toFixed(1)} GB` : `${(bytes / (1 << 20)).toFixed(1)} MB`);
/** The refusal of a file `bytes` long. */
export const tooLargeText = (bytes) => `FILE TOO LARGE (${sizeText(bytes)}, AT MOST ${MAX_FILE_BYTES >> 20} MB)`;

/** The checks every file passes before it is decoded. @throws {LoadError} */
function checkFile(file) {
  if (!file || typeof file.size !== 'number') throw new LoadError('NO FILE');
  if (file.size === 0) throw new LoadError('EMPTY FILE');
  if (file.size > MAX_FILE_BYTES) throw new LoadError(tooLargeText(file.size));
  // A declared type that is not an image is refused before any decoding; files without a
  // declared type (common for drops) are left for the decoder to judge.
  if (file.type && !file.type.startsWith('image/')) throw new LoadError('NOT AN IMAGE');
}

/** A gzip stream's contents (an .svgz), read no further than `limit` bytes. */
async function gunzip(bytes, limit) {
  if (typeof DecompressionStream !== 'function') throw new LoadError('CANNOT DECODE');
  const reader = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip')).getReader();
  const parts = [];
  let total = 0;
  try {
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      total += value.length;
      if (total > limit) {
        reader.cancel().catch(() => {});
        throw new LoadError(svgSizeRefusal(total));
      }
      parts.push(value);
    }
  } catch (err) {
    throw err instanceof LoadError ? err : new LoadError('CANNOT DECODE');
  }
  return new Uint8Array(await new Blob(parts).arrayBuffer());
}

/**
 * The gate every file passes before anything decodes it: its size judged before it is read and,
 * for an SVG, what drawing it would cost (page/vazaz/svg-guard.js). An SVG comes back as the
 * text that was judged, so that nothing else is drawn.
 * @returns {Promise<File|Blob>} the file to decode
 * @throws {LoadError} with the reason for the readout
 */
export async function admitFile(file) {
  checkFile(file);
  if (!isSvg(file)) return file;
  const over = svgSizeRefusal(file.size);
  if (over) throw new LoadError(over);
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch {
    throw new LoadError('CANNOT READ FILE');
  }
  if (bytes[0] === 0x1f && bytes[1] === 0x8b) bytes = await gunzip(bytes, SVG_MAX_BYTES);
  try {
    const text = svgText(bytes);
    svgCost(text);
    return new File([text], file.name || 'image.svg', { type: 'image/svg+xml', lastModified: file.lastModified });
  } catch (err) {
    if (err instanceof SvgRefusal) throw new LoadError(err.message);
    throw new LoadError('CANNOT DECODE');
  }
}

/** The drag data type the desktop host lists dropped items under that it did not hand over. */
export const LEFT_OUT_TYPE = 'application/x-quillmor-left-out';

/**
 * What the desktop host says of dropped items it could not hand over (a folder, a device, a file
 * too large to carry): the first of them as a name and a refusal, or null when there are none.
 * Browsers never carry this type.
 */
export function leftOutOfDrop(dataTransfer) {
  let items;
  try {
    items = JSON.parse((dataTransfer && dataTransfer.getData(LEFT_OUT_TYPE)) || '[]');
  } catch {
    return null;
  }
  const first = Array.isArray(items) && items.find((i) => i && typeof i.name === 'string');
  if (!first) return null;
  const reason = first.why === 'folder' ? 'A FOLDER, NOT A FILE'
    : first.why === 'special' ? 'NOT A REGULAR FILE'
      : first.why === 'too-large' ? tooLargeText(Number(first.size) || 0)
        : 'CANNOT READ FILE';
  return { name: first.name, error: new LoadError(reason) };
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

/** The longest one step of drawing an SVG may hold the page, as the step before it predicts. */
const SVG_STEP_MS = 250;
/** The longest side an SVG is drawn at first. */
const SVG_FIRST_SIDE = 120;

/** An SVG's text as an image element, loaded. */
async function svgImage(text) {
  const url = URL.createObjectURL(new Blob([text], { type: 'image/svg+xml' }));
  try {
    return (await naturalSize(url)).img;
  } finally {
    URL.revokeObjectURL(url);
  }
}

/**
 * Draws an SVG (its judged text, `file`, of its own size `from`) no larger than width × height,
 * and only as large as it draws without holding the page: what a drawing costs grows with the
 * area painted, which its markup does not tell (ten thousand large shapes over one another cost
 * far more than ten thousand small ones). So it is drawn small first and then at twice the size
 * each time, in separate tasks, for as long as the last step's time scaled by the area predicts
 * the next to fit within SVG_STEP_MS. Each step draws a copy made that size of its own: engines
 * draw some of an SVG (WebKit its filters) at the picture's own size whatever it is drawn at.
 * @returns {Promise<{canvas: HTMLCanvasElement, width: number, height: number}>}
 */
export async function drawSvgBounded(file, from, width, height) {
  const text = await file.text();
  const sizes = [];
  for (let f = 1; ; f /= 2) {
    const step = { width: Math.max(1, Math.round(width * f)), height: Math.max(1, Math.round(height * f)) };
    sizes.unshift(step);
    if (Math.max(step.width, step.height) <= SVG_FIRST_SIDE) break;
  }
  let drawn = null;
  for (let i = 0; i < sizes.length; i++) {
    const step = sizes[i];
    const img = await svgImage(svgAtSize(text, step.width, step.height, from));
    const canvas = document.createElement('canvas');
    canvas.width = step.width;
    canvas.height = step.height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    const started = performance.now();
    ctx.drawImage(img, 0, 0, step.width, step.height);
    // An engine may only record the drawing until something reads it: the read makes it draw.
    ctx.getImageData(0, 0, 1, 1);
    const ms = performance.now() - started;
    drawn = { canvas, ...step };
    const next = sizes[i + 1];
    if (!next || ms * ((next.width * next.height) / (step.width * step.height)) > SVG_STEP_MS) break;
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return drawn;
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
    let canvas;
    try {
      if (isSvg(file)) {
        const drawn = await drawSvgBounded(file, { width: natural.sourceWidth, height: natural.sourceHeight }, size.width, size.height);
        ({ canvas } = drawn);
        size.width = drawn.width;
        size.height = drawn.height;
      } else {
        canvas = document.createElement('canvas');
        canvas.width = size.width;
        canvas.height = size.height;
        const ctx = canvas.getContext('2d');
        ctx.imageSmoothingEnabled = true;
        ctx.imageSmoothingQuality = 'high';
        ctx.drawImage(natural.img, 0, 0, size.width, size.height);
      }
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
