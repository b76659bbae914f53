// The libraries the page carries (the 3D library and its loaders, the typeface table, the GIF
// encoder kit) arrive as inert template elements after the main script, packed (gzip, then
// base64): the main script runs before the parser has scanned them, and they are a third of the
// bytes to scan. They are unpacked and run here, in document order, one per task, after the
// first frame and once the parser is done.

// Must match DEFERRED_PACKING in tools/page-assembly.mjs.
const PACKING = 'gzip-base64';

/** Resolves after the next frame has been drawn (a task queued from its animation frame). */
export function afterFirstPaint() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Resolves once the parser has read the whole document (the inert elements follow the main script). */
export function documentParsed(doc = document) {
  if (doc.readyState !== 'loading') return Promise.resolve();
  return new Promise((resolve) => doc.addEventListener('DOMContentLoaded', () => resolve(), { once: true }));
}

function base64Bytes(text) {
  if (typeof Uint8Array.fromBase64 === 'function') return Uint8Array.fromBase64(text.trim());
  const binary = atob(text.trim());
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/**
 * A library's source: the element's text, unpacked when the build packed it. The page's own
 * DEFLATE decoder (run as the page was parsed) unpacks at once, so each library runs in the same
 * task as it is unpacked; without it the engine's decompression stream does, later.
 * @returns {string | Promise<string>}
 */
export function librarySource(inert, inflate = globalThis.fflate) {
  const text = inert.content.textContent;
  if (inert.dataset.packing !== PACKING) return text;
  const bytes = base64Bytes(text);
  if (inflate && typeof inflate.gunzipSync === 'function') return new TextDecoder().decode(inflate.gunzipSync(bytes));
  const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
  return new Response(stream).text();
}

/**
 * Runs every deferred library in document order, yielding to the page between two, so a key
 * typed meanwhile is handled between them. Resolves with the names of the libraries run; a
 * library that throws or cannot be unpacked is reported on the console and the others still run.
 */
export async function runDeferredLibraries(doc = document) {
  const ran = [];
  await documentParsed(doc);
  const inerts = Array.from(doc.querySelectorAll('template[data-lib]'));
  for (const [i, inert] of inerts.entries()) {
    await nextTask();
    let source;
    try {
      source = await librarySource(inert);
    } catch (err) {
      console.error(`library ${inert.dataset.lib || i} could not be unpacked: ${err && err.message}`);
      continue;
    }
    const live = doc.createElement('script');
    live.dataset.lib = inert.dataset.lib || '';
    // A script element inserted with its text runs at once, as a classic script at top level.
    live.text = source;
    inert.replaceWith(live);
    ran.push(live.dataset.lib);
  }
  return ran;
}
