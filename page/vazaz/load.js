// Loading a file as VAZAZ's picture: admitted, decoded (on the worker where it can, else on the
// page), handed to the jobs, then shown. Each load holds a token; only the newest load's token
// is current, so a newer file always wins and whatever an older one brings in late is let go.
import { admitFile, decodeImageFile, drawsNothing, emptyCanvas, flattenOnPage, imageFileSize, isSvg, LoadError } from './loader.js';
import { jpegRefusal } from './jpeg-reduced.js';
import { mayBeJpeg } from './analysis.js';

/** With ASCII on show, the full decode of a JPEG waits this long at the most for the reduced one's art. */
const ASCII_FIRST_MS = 250;

/** What a load asks of the platform; the tests stand in for the parts that need a page. */
const PAGE = {
  admitFile, imageFileSize, decodeImageFile, flattenOnPage, drawsNothing, isSvg, mayBeJpeg, jpegRefusal,
  /** A canvas (a picture drawn on the page) cannot be handed to the worker. */
  staysOnPage: (source) => source instanceof HTMLCanvasElement,
  release(source) {
    if (source && typeof source.close === 'function') source.close();
    else if (source instanceof HTMLCanvasElement) emptyCanvas(source);
  },
};

const SUPERSEDED = { ok: false, error: 'SUPERSEDED' };
const reasonOf = (err) => (err instanceof LoadError ? err.message : 'CANNOT DECODE');

/**
 * @param {object} o
 * @param {ReturnType<import('./channel.js').createChannel>} o.channel
 * @param {object} o.on what the views do as a load goes on:
 *   `loading(name)` once the file is on its way; `failed(name, err)` when the newest load fails;
 *   `asciiSettings()` the ASCII job's settings now; `asciiFirst()` whether ASCII is on show;
 *   `preview(serial, answer, settings)` a reduced copy is in ahead of the full decode;
 *   `dropPreview(serial)` that picture will not be shown after all;
 *   `shown(image)` the picture is the one on show (returns once its views have their results)
 * @param {Partial<typeof PAGE>} [o.platform]
 */
export function createLoad({ channel, on, platform = {} }) {
  const p = { ...PAGE, ...platform };
  /** The picture on show: { serial, number, name, width, height, sourceWidth, sourceHeight, decodedOn, bitmap, shared }. */
  let image = null;
  /** The newest load's token: { serial, run, over }. */
  let latest = null;
  // Serials name pictures in the jobs' answers; failed loads use one too, so no two loads share one.
  let serials = 0;
  // Pictures shown so far: what the diagnostics call an image's serial.
  let pictures = 0;

  /**
   * Loads a file as the picture. A newer load started meanwhile wins; a failed one keeps the
   * current picture.
   * @returns {Promise<{ok: true, width: number, height: number} | {ok: false, error: string}>}
   */
  function load(file) {
    const token = { serial: ++serials, run: null, over: false };
    latest = token;
    token.run = loadOne(file, token);
    const over = () => { token.over = true; };
    token.run.then(over, over);
    return token.run;
  }

  async function loadOne(given, token) {
    const current = () => latest === token;
    const name = (given && given.name) || 'pasted image';
    const next = { serial: token.serial, name };
    // Judged before any of it is read into memory or drawn: what it would cost may be refused.
    let file;
    try {
      file = await p.admitFile(given);
    } catch (err) {
      if (current()) on.failed(name, err);
      return { ok: false, error: reasonOf(err) };
    }
    if (!current()) return SUPERSEDED;
    const loading = () => { if (current()) on.loading(name); };
    // While the full picture decodes, a reduced decode (JPEG only) may bring ASCII its copy first.
    let bytesSent = null;
    let analysed = null;
    let refused = false;
    if (p.mayBeJpeg(file)) {
      const settings = on.asciiSettings();
      // Read here, not on the worker: WebKit serves a worker's file reads through the page
      // thread, where they wait for whatever the page is busy with. The readouts change once
      // the bytes are on their way: in WebKit drawing in software, the frame that shows them
      // held the read back.
      bytesSent = file.arrayBuffer().then(
        // Our decoder's verdict on the headers first: the bytes go to the worker.
        (bytes) => ({ refusal: p.jpegRefusal(new Uint8Array(bytes)), answer: channel.analyse(bytes, next.serial, settings.opts) }),
        () => ({ answer: Promise.resolve({ error: 'unreadable' }) }),
      ).then((sent) => { loading(); return sent; });
      analysed = bytesSent.then(({ answer }) => answer).then((r) => {
        // A refused file's copy, come in after the refusal, is shown nowhere.
        if (!r.ok || !current() || refused || (image && image.serial === next.serial)) return;
        on.preview(next.serial, r, settings);
      });
    } else {
      loading();
    }
    const dropPreview = () => on.dropPreview(next.serial);
    // The full decode starts once the bytes are on their way, and with ASCII on show once its
    // art is (or after ASCII_FIRST_MS at the most): in WebKit the decode holds the page thread
    // for tens of milliseconds, which the read, the handing over and the art would wait for.
    if (analysed && on.asciiFirst()) await Promise.race([analysed, new Promise((resolve) => setTimeout(resolve, ASCII_FIRST_MS))]);
    else if (bytesSent) await bytesSent;
    const failed = (err) => {
      refused = true;
      if (current()) { on.failed(name, err); dropPreview(); }
      return { ok: false, error: reasonOf(err) };
    };
    // A JPEG in which our decoder finds no picture, and of which the platform draws nothing
    // either, is no picture at all: accepted, it would show as black in every view.
    const { refusal = null } = bytesSent ? await bytesSent : {};
    if (refusal && (await p.drawsNothing(file))) return failed(new LoadError('CANNOT DECODE'));
    // A picture decoded on the page, flattened and read back where the jobs run (on the page
    // only where they cannot draw). {handed: null, bitmap: the error} when that failed.
    const handOver = async (source, size) => {
      try {
        const held = p.staysOnPage(source) ? { error: 'a canvas stays on the page' } : await channel.setImageBitmap(source, size.width, size.height, next.serial);
        if (!held.error) return { bitmap: held.bitmap, shared: held.shared, handed: true };
        const flat = await p.flattenOnPage(source, size.width, size.height);
        // A newer load may have handed over its image meanwhile: never send an older one after it.
        if (!current()) return { bitmap: flat.bitmap, handed: false };
        await channel.setImage(flat.pixels, next.serial);
        return { bitmap: flat.bitmap, shared: flat.clear, handed: true };
      } catch (err) {
        return { bitmap: err, handed: null };
      } finally {
        p.release(source);
      }
    };
    // Decoded, flattened and read back on the worker where it can: WebKit's createImageBitmap
    // decodes on the thread that calls it, holding the page for as long as a large picture takes.
    // Once the jobs hold this image it is shown, even if a newer load has started meanwhile:
    // that one replaces it when it succeeds, and if it fails this is the image kept.
    let bitmap;
    // The picture with its transparency where it has any, for TARGET (see flattenKeepingClear).
    let shared = null;
    let handed = false;
    if (!p.isSvg(file)) {
      let size;
      try {
        size = await p.imageFileSize(file);
      } catch (err) {
        return failed(err);
      }
      const held = await channel.decodeImage(file, size.width, size.height, next.serial);
      if (held.superseded) { dropPreview(); return SUPERSEDED; }
      if (!held.error) {
        Object.assign(next, size, { decodedOn: 'worker' });
        bitmap = held.bitmap;
        shared = held.shared || null;
        handed = true;
      }
    }
    if (!handed) {
      let decoded;
      try {
        decoded = await p.decodeImageFile(file);
      } catch (err) {
        return failed(err);
      }
      if (!current()) { p.release(decoded.source); dropPreview(); return SUPERSEDED; }
      const { source, ...size } = decoded;
      Object.assign(next, size, { decodedOn: 'page' });
      ({ bitmap, shared = null, handed } = await handOver(source, size));
      if (handed === null) return failed(bitmap);
    }
    if (!handed) { p.release(bitmap); p.release(shared); dropPreview(); return SUPERSEDED; }
    const replaced = image;
    image = { ...next, bitmap, shared, number: ++pictures };
    const settled = on.shown(image);
    // Every view and the shared image have moved on: nothing draws the picture replaced again.
    if (replaced && replaced.bitmap !== image.bitmap) p.release(replaced.bitmap);
    if (replaced) p.release(replaced.shared);
    await settled;
    return { ok: true, width: image.width, height: image.height };
  }

  return {
    load,
    /** The picture on show, or null before any. */
    get image() { return image; },
    /** The newest load while it runs: what EXTRACT pressed meanwhile waits for. */
    get inFlight() { return latest && !latest.over ? latest.run : null; },
  };
}
