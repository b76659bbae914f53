// The pixel work of VAZAZ behind one message interface, so the same code answers in the
// worker and, where no worker can start, on the page. It keeps the working image, which is sent
// once per load; each request then carries only its settings.
import { preprocess, blockMeanSource } from './preprocess.js';
import { applyStage } from '../stage/stage.js';
import { asciiArt } from './ascii-art.js';
import { extractPalette } from './extract.js';
import { flatten } from './loader.js';

/**
 * @returns {{handle(msg: object): {reply: object, transfer: Transferable[]}}}
 */
export function createJobs() {
  let image = null;
  let serial = 0;
  // The image's block means for any BLOCK, built with the first pixelated job of each image: a
  // recompute then reads the blocks only, however large the image.
  let means = null;

  function run(msg) {
    switch (msg.type) {
      case 'image':
        image = { width: msg.width, height: msg.height, data: new Uint8ClampedArray(msg.buffer) };
        serial = msg.serial;
        means = null;
        return { reply: { type: 'image', id: msg.id, serial } };
      case 'bitmap': {
        // The decoded picture, flattened and read back here rather than on the page; the
        // flattened bitmap goes back for the views to draw.
        if (typeof OffscreenCanvas !== 'function') {
          return { reply: { type: 'image', id: msg.id, serial: msg.serial, error: 'no OffscreenCanvas' } };
        }
        const canvas = new OffscreenCanvas(msg.width, msg.height);
        const ctx = canvas.getContext('2d', { willReadFrequently: true });
        if (!ctx || typeof canvas.transferToImageBitmap !== 'function') {
          return { reply: { type: 'image', id: msg.id, serial: msg.serial, error: 'no 2D OffscreenCanvas' } };
        }
        const pixels = flatten(ctx, msg.bitmap, msg.width, msg.height);
        image = { width: msg.width, height: msg.height, data: pixels.data };
        serial = msg.serial;
        means = null;
        const bitmap = canvas.transferToImageBitmap();
        return { reply: { type: 'image', id: msg.id, serial, bitmap }, transfer: [bitmap] };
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
        const art = asciiArt(needImage(), msg.opts);
        return {
          reply: { type: 'ascii', id: msg.id, serial, text: art.text, cols: art.cols, rows: art.rows, colours: art.colours.buffer },
          transfer: [art.colours.buffer],
        };
      }
      case 'extract':
        return { reply: { type: 'extract', id: msg.id, serial, palette: extractPalette(needImage(), msg.count) } };
      default:
        throw new Error(`unknown job ${JSON.stringify(msg.type)}`);
    }
  }

  function needImage() {
    if (!image) throw new Error('no image loaded');
    return image;
  }

  return {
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
