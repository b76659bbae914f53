// The text operations of the page build, kept apart so they can be tested on their own.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';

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

/** Replaces `%MEDIA:name.ext%` with a data URI of build/media/name.ext. */
export function replaceMediaPlaceholders(html, mediaDir, { strict }) {
  const cache = new Map();
  let bytes = 0;
  const out = html.replace(/%MEDIA:([\w.-]+)%/g, (_, name) => {
    if (!cache.has(name)) {
      const file = path.join(mediaDir, name);
      const mime = MIME[path.extname(name)];
      if (!mime) throw new Error(`unknown media type: ${name}`);
      if (!existsSync(file)) {
        if (strict) throw new Error(`medium not generated: ${name}`);
        cache.set(name, PLACEHOLDER);
      } else {
        cache.set(name, `data:${mime};base64,${readFileSync(file).toString('base64')}`);
      }
    }
    const uri = cache.get(name);
    bytes += uri.length;
    return uri;
  });
  return { html: out, bytes };
}

export function stripSourceMap(source) {
  return source.replace(/\n?\/\/[#@] sourceMappingURL=[^\n]*\s*$/, '\n');
}

/** The type of a library's script element that the parser must not run (see kit/libraries.js). */
export const DEFERRED_SCRIPT_TYPE = 'text/x-deferred-library';

/**
 * An inline classic script; "</script" inside the code must not end the element early. A
 * deferred one is carried as inert text and run by the page's own script when it chooses.
 */
export function inlineScript(source, name, { deferred = false } = {}) {
  const safe = source.replace(/<\/(script)/gi, '<\\/$1');
  const type = deferred ? ` type="${DEFERRED_SCRIPT_TYPE}"` : '';
  return `<script${type} data-lib="${name}">\n${safe}\n</script>`;
}
