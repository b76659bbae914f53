// The pixel work of VAZAZ behind one message interface, so the same code answers in the
// worker and, where no worker can start, on the page. It keeps the working image, which is sent
// once per load; each request then carries only its settings.
import { preprocess, blockMeanSource } from './preprocess.js';
import { applyStage } from '../stage/stage.js';
import { asciiArt, cellColours } from './ascii-art.js';
import { extractPalette } from './extract.js';
import { flattenKeepingClear } from './loader.js';
import { analysisImage, decodeReduced } from './analysis.js';
import { workingSize } from './geometry.js';

/**
 * @param {{jpegKernel?: object, cells?: typeof cellColours}} [o] the reduced JPEG decoder's
 *   WebAssembly loops (jpeg-kernel.js); cellColours() in WebAssembly (cell-kernel.js)
 * @returns {{handle(msg: object): {reply: object, transfer: Transferable[]}}}
 */
export function createJobs({ jpegKernel = null, cells = cellColours } = {}) {
  let image = null;
  let serial = 0;
  // The image's block means for any BLOCK, built with the first pixelated job of each image: a
  // recompute then reads the blocks only, however large the image.
  let means = null;
  // The reduced copy ASCII and EXTRACT read: { serial, image, shape }. It may belong to a newer
  // picture than `image` for a moment, when a reduced decode has come in before the full one.
  let analysis = null;

  /** The reduced copy of picture `wanted` (by default the working image's). */
  function analysisFor(wanted = serial) {
    if (analysis && analysis.serial === wanted) return analysis;
    if (!image || serial !== wanted) throw new Error('no image loaded');
    analysis = { serial, image: analysisImage(image, undefined, cells), shape: { width: image.width, height: image.height } };
    return analysis;
  }

  function run(msg) {
    switch (msg.type) {
      case 'image':
        image = { width: msg.width, height: msg.height, data: new Uint8ClampedArray(msg.buffer) };
        serial = msg.serial;
        means = null;
        return { reply: { type: 'image', id: msg.id, serial } };
      case 'bitmap': {
        // The decoded picture, flattened and read back here rather than on the page; the
        // flattened bitmap goes back for the views to draw (and the picture unflattened for
        // TARGET, where it has transparency).
        if (typeof OffscreenCanvas !== 'function') {
          return { reply: { type: 'image', id: msg.id, serial: msg.serial, error: 'no OffscreenCanvas' } };
        }
        const canvas = new OffscreenCanvas(msg.width, msg.height);
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        if (!ctx || typeof canvas.transferToImageBitmap !== 'function') {
          return { reply: { type: 'image', id: msg.id, serial: msg.serial, error: 'no 2D OffscreenCanvas' } };
        }
        const { pixels, clear } = flattenKeepingClear(ctx, msg.bitmap, msg.width, msg.height, (w, h) => new OffscreenCanvas(w, h));
        image = { width: msg.width, height: msg.height, data: pixels.data };
        serial = msg.serial;
        means = null;
        const bitmap = canvas.transferToImageBitmap();
        // The picture with its transparency, for TARGET, where it has any.
        const shared = clear && clear.transferToImageBitmap();
        return { reply: { type: 'image', id: msg.id, serial, bitmap, shared }, transfer: shared ? [bitmap, shared] : [bitmap] };
      }
      case 'dither': {
        const img = needImage();
        if (msg.opts.pixelate && !means) means = blockMeanSource(img);
        const pre = preprocess(img, msg.opts, msg.opts.pixelate ? means : undefined);
        const out = applyStage(pre, msg.opts.stage);
        return {
          reply: { type: 'dither', id: msg.id, serial, width: out.width, height: out.height, block: pre.block, buffer: out.data.buffer },
          transfer: [out.data.buffer],
        };
      }
      case 'ascii': {
        const a = analysisFor(msg.serial);
        const art = asciiArt(a.image, { ...msg.opts, shape: a.shape, cells });
        return {
          reply: { type: 'ascii', id: msg.id, serial: a.serial, text: art.text, cols: art.cols, rows: art.rows, colours: art.colours.buffer, reduced: !!a.reduced },
          transfer: [art.colours.buffer],
        };
      }
      case 'extract':
        return { reply: { type: 'extract', id: msg.id, serial, palette: extractPalette(needImage(), msg.count, { sample: analysisFor().image }) } };
      default:
        throw new Error(`unknown job ${JSON.stringify(msg.type)}`);
    }
  }

  function needImage() {
    if (!image) throw new Error('no image loaded');
    return image;
  }

  return {
    /**
     * Decodes a JPEG file at a reduced scale for picture `msg.serial` and keeps the reduced copy,
     * ahead of the full picture. Answers {ok: true, ascii} with the art for the ASCII settings
     * `msg.ascii` when given (as an ASCII job answers), or {error} where that cannot be done.
     * @param {{id: number, serial: number, file: Blob|ArrayBuffer, ascii?: object}} msg the file or its bytes
     */
    async analyse(msg) {
      const no = (error) => ({ reply: { type: 'analyse', id: msg.id, serial: msg.serial, error }, transfer: [] });
      const small = await decodeReduced(msg.file, { kernel: jpegKernel });
      if (!small) return no('no reduced decode');
      // Too late: the full picture, or a newer one, came first.
      if (msg.serial < serial || (analysis && analysis.serial >= msg.serial)) return no('superseded');
      const { width, height } = workingSize(small.own.width, small.own.height);
      analysis = { serial: msg.serial, image: analysisImage(small.image, undefined, cells), shape: { width, height }, reduced: true };
      if (!msg.ascii) return { reply: { type: 'analyse', id: msg.id, serial: msg.serial, ok: true }, transfer: [] };
      const art = this.handle({ type: 'ascii', id: msg.id, serial: msg.serial, opts: msg.ascii });
      return { reply: { type: 'analyse', id: msg.id, serial: msg.serial, ok: true, ascii: art.reply }, transfer: art.transfer };
    },

    /**
     * Decodes a file at the working size here, off the page thread (WebKit's createImageBitmap
     * decodes on the thread that calls it, and a huge JPEG would hold the page for its decode), and
     * holds it as a 'bitmap' message would. Answers as that does, {superseded: true} when a newer
     * picture came first, or {error} where the platform cannot decode it here.
     * @param {{id: number, serial: number, file: Blob, width: number, height: number}} msg
     */
    async decode(msg) {
      const no = (error, extra = {}) => ({ reply: { type: 'decode', id: msg.id, serial: msg.serial, error, ...extra }, transfer: [] });
      if (typeof createImageBitmap !== 'function') return no('no createImageBitmap here');
      let bitmap;
      try {
        bitmap = await createImageBitmap(msg.file, { resizeWidth: msg.width, resizeHeight: msg.height, resizeQuality: 'high' });
      } catch (err) {
        return no(String((err && err.message) || err));
      }
      try {
        if (msg.serial < serial) return no('superseded', { superseded: true });
        const { reply, transfer } = this.handle({ type: 'bitmap', id: msg.id, serial: msg.serial, width: msg.width, height: msg.height, bitmap });
        return { reply: { ...reply, type: 'decode' }, transfer };
      } finally {
        bitmap.close();
      }
    },

    handle(msg) {
      try {
        const { reply, transfer = [] } = run(msg);
        return { reply, transfer };
      } catch (err) {
        return { reply: { type: msg.type, id: msg.id, serial, error: String(err && err.message || err) }, transfer: [] };
      }
    },
  };
}
