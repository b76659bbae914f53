// The text operations of the page build, kept apart so they can be tested on their own.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { gzipSync } from 'node:zlib';

const INCLUDE = /<!--\s*include:\s*([^\s]+)\s*-->/g;

/** Expands `<!-- include: a/b.html -->` directives (paths relative to baseDir), recursively. */
export function expandIncludes(file, baseDir, stack = []) {
  if (stack.includes(file)) throw new Error(`include cycle: ${[...stack, file].map((f) => path.relative(baseDir, f)).join(' → ')}`);
  if (!existsSync(file)) throw new Error(`missing include: ${path.relative(baseDir, file)}${stack.length ? ` (from ${path.relative(baseDir, stack.at(-1))})` : ''}`);
  const text = readFileSync(file, 'utf8');
  return text.replace(INCLUDE, (_, name) => expandIncludes(path.join(baseDir, name), baseDir, [...stack, file]));
}

const MIME = { '.gif': 'image/gif', '.png': 'image/png', '.mp3': 'audio/mpeg' };
// A 1×1 transparent GIF stands in for a medium while its generator is not in the tree yet.
const PLACEHOLDER = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';

/**
 * An inert element carrying text the page reads later (a medium's data URI, a packed library).
 * A template, not a script: the parser keeps a script's text in one growing string, which costs
 * time for every chunk of a large one, and splits a template's text into ordinary text nodes.
 * Only characters that mean nothing to the parser in text may be carried.
 */
export function carrier(attributes, text) {
  if (!/^[A-Za-z0-9+/=:;,.-]*$/.test(text)) throw new Error('a carrier holds base64 or a data URI only');
  const attrs = Object.entries(attributes).map(([k, v]) => ` ${k}="${v}"`).join('');
  return `<template${attrs}>${text}</template>`;
}

/**
 * Takes the media out of the markup: `src="%MEDIA:name.ext%"` becomes `data-media="name.ext"`,
 * and each medium's data URI (of build/media/name.ext) is carried once, in a carrier (see above)
 * of `carriers`, which the build puts after the main script. The parser then reaches the gate and its
 * script without scanning a megabyte and a half of images and sound first, and a medium used by
 * several elements is carried once; the page gives the elements their source when it has parsed
 * the carriers. `bytes` counts the carriers.
 */
export function deferMedia(html, mediaDir, { strict }) {
  const uris = new Map();
  const out = html.replace(/src="%MEDIA:([\w.-]+)%"/g, (_, name) => {
    if (!uris.has(name)) {
      const file = path.join(mediaDir, name);
      const mime = MIME[path.extname(name)];
      if (!mime) throw new Error(`unknown media type: ${name}`);
      if (!existsSync(file)) {
        if (strict) throw new Error(`medium not generated: ${name}`);
        uris.set(name, PLACEHOLDER);
      } else {
        uris.set(name, `data:${mime};base64,${readFileSync(file).toString('base64')}`);
      }
    }
    return `data-media="${name}"`;
  });
  const stray = out.match(/%MEDIA:[\w.-]+%/);
  if (stray) throw new Error(`a medium can only be an element's src: ${stray[0]}`);
  const carriers = [...uris].map(([name, uri]) => carrier({ 'data-medium': name }, uri)).join('\n');
  return { html: out, carriers, bytes: Buffer.byteLength(carriers, 'utf8') };
}

export function stripSourceMap(source) {
  return source.replace(/\n?\/\/[#@] sourceMappingURL=[^\n]*\s*$/, '\n');
}

/**
 * The page is hidden until its main script has run. The engine paints once before it runs the
 * first script; without the veil that paint draws the whole console with its glass (half a second
 * in software) and the next one, after the main script, draws it all again. Veiled, the first is
 * an empty black frame and the gate is drawn once, complete. The veil is lifted by a script of
 * its own right after the main one, so a main script that fails still leaves the page visible.
 */
export const VEIL = {
  style: '<style id="startVeil">body { visibility: hidden; }</style>',
  lift: '<script>document.getElementById("startVeil")?.remove();</script>',
};

/** How a deferred library's text is packed (see kit/libraries.js, which unpacks it). */
export const DEFERRED_PACKING = 'gzip-base64';

/**
 * An inline classic script; "</script" inside the code must not end the element early. A
 * deferred one is carried inert and packed (gzip, then base64): the parser has to scan every
 * byte of the document before the page is complete, and at a third of the size the libraries
 * cost it a third of the time. The page's own script unpacks and runs them when it chooses.
 */
export function inlineScript(source, name, { deferred = false } = {}) {
  if (deferred) {
    const packed = gzipSync(Buffer.from(source, 'utf8'), { level: 9 }).toString('base64');
    return carrier({ 'data-lib': name, 'data-packing': DEFERRED_PACKING }, packed);
  }
  const safe = source.replace(/<\/(script)/gi, '<\\/$1');
  return `<script data-lib="${name}">\n${safe}\n</script>`;
}
