// The libraries the page carries (the 3D library and its loaders, the typeface table, the
// DEFLATE decoder, the GIF encoder kit, the ink runtime) arrive as inert script elements: the
// parser only skims their text, so the gate paints and takes typing before megabytes of code
// are compiled. They are run here, in document order, one per task, after the first frame.

// Must match DEFERRED_SCRIPT_TYPE in tools/page-assembly.mjs.
const DEFERRED_TYPE = 'text/x-deferred-library';

/** Resolves after the next frame has been drawn (a task queued from its animation frame). */
export function afterFirstPaint() {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

/**
 * Runs every deferred library in document order, yielding to the page between two, so a key
 * typed meanwhile is handled between them. Resolves with the names of the libraries run; a
 * library that throws is reported on the console and the others still run.
 */
export async function runDeferredLibraries(doc = document) {
  const ran = [];
  for (const inert of Array.from(doc.querySelectorAll(`script[type="${DEFERRED_TYPE}"]`))) {
    await nextTask();
    const live = doc.createElement('script');
    live.dataset.lib = inert.dataset.lib || '';
    // A script element inserted with its text runs at once, as a classic script at top level.
    live.text = inert.text;
    inert.replaceWith(live);
    ran.push(live.dataset.lib);
  }
  return ran;
}
