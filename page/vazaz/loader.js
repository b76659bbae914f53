// Turns a file into VAZAZ's working image: decoded off the page thread where the platform allows
// (createImageBitmap), scaled once to the working size, flattened onto black (the console's
// surface, so transparent parts read as black in every view), and read back as RGBA pixels.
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

const isSvg = (file) => file.type === 'image/svg+xml' || /\.svgz?$/i.test(file.name || '');

/**
 * @param {File|Blob} file
 * @param {{maxSide?: number}} [o]
 * @returns {Promise<{bitmap: ImageBitmap|HTMLCanvasElement, pixels: ImageData, width: number,
 *   height: number, sourceWidth: number, sourceHeight: number}>}
 * @throws {LoadError} "EMPTY FILE", "NOT AN IMAGE" or "CANNOT DECODE"
 */
export async function decodeImageFile(file, { maxSide = WORKING_MAX_SIDE } = {}) {
  if (!file || typeof file.size !== 'number') throw new LoadError('NO FILE');
  if (file.size === 0) throw new LoadError('EMPTY FILE');
  // A declared type that is not an image is refused before any decoding; files without a
  // declared type (common for drops) are left for the decoder to judge.
  if (file.type && !file.type.startsWith('image/')) throw new LoadError('NOT AN IMAGE');

  const url = URL.createObjectURL(file);
  try {
    let natural;
    try {
      natural = await naturalSize(url);
    } catch {
      throw new LoadError(file.type ? 'CANNOT DECODE' : 'NOT AN IMAGE');
    }
    // An SVG without a size of its own still draws; give it a sensible one.
    const sourceWidth = natural.width || 1024;
    const sourceHeight = natural.height || (natural.width ? natural.width : 1024);
    const size = workingSize(sourceWidth, sourceHeight, maxSide);

    let source = null;
    if (!isSvg(file) && typeof createImageBitmap === 'function') {
      try {
        source = await createImageBitmap(file, { resizeWidth: size.width, resizeHeight: size.height, resizeQuality: 'high' });
      } catch {
        source = null; // the element below decodes what the bitmap path refuses
      }
    }
    if (!source) source = natural.img;

    const canvas = document.createElement('canvas');
    canvas.width = size.width;
    canvas.height = size.height;
    const ctx = canvas.getContext('2d', { willReadFrequently: true });
    ctx.fillStyle = '#000';
    ctx.fillRect(0, 0, size.width, size.height);
    ctx.imageSmoothingEnabled = true;
    ctx.imageSmoothingQuality = 'high';
    try {
      ctx.drawImage(source, 0, 0, size.width, size.height);
    } catch {
      throw new LoadError('CANNOT DECODE');
    }
    const pixels = ctx.getImageData(0, 0, size.width, size.height);
    if (source !== natural.img && source.close) source.close();
    // The flattened canvas is what the views draw from: one opaque bitmap at the working size.
    let bitmap = canvas;
    if (typeof createImageBitmap === 'function') {
      try { bitmap = await createImageBitmap(canvas); } catch { bitmap = canvas; }
    }
    return { bitmap, pixels, width: size.width, height: size.height, sourceWidth, sourceHeight };
  } finally {
    URL.revokeObjectURL(url);
  }
}
