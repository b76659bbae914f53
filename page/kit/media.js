// The page's images and sounds arrive after its main script, each once, as a data URI in an
// inert template (`data-medium`); the elements that show them name it in `data-media`. The
// parser reaches the gate and runs the main script before it scans them (none is seen at the
// gate), and they are given to their elements here once the whole document is parsed (the page
// calls this after the gate's first frame). Media read from beside the page (`data-src`, a file
// that may or may not be there) are asked for at the same moment: an element that has its source
// while the page is parsed makes WebKitGTK set up its media pipeline there and then, which would
// hold the page's first script back.
import { documentParsed } from './libraries.js';

/** Gives every `[data-media]` element its medium; resolves with the names given. */
export async function attachMedia(doc = document) {
  await documentParsed(doc);
  const given = [];
  for (const carrier of Array.from(doc.querySelectorAll('template[data-medium]'))) {
    const name = carrier.dataset.medium;
    const uri = carrier.content.textContent.trim();
    for (const el of doc.querySelectorAll('[data-media]')) {
      if (el.dataset.media === name) el.src = uri;
    }
    // The text is the element's source now; the carrier's copy is not kept.
    carrier.remove();
    given.push(name);
  }
  for (const el of doc.querySelectorAll('[data-src]')) {
    el.src = el.dataset.src;
    el.removeAttribute('data-src');
    given.push(el.id || el.src);
  }
  return given;
}
