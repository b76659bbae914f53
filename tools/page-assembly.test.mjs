import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { expandIncludes, replaceMediaPlaceholders, inlineScript, stripSourceMap, DEFERRED_SCRIPT_TYPE } from './page-assembly.mjs';

function tree(files) {
  const dir = mkdtempSync(path.join(tmpdir(), 'qm-build-'));
  for (const [name, text] of Object.entries(files)) {
    mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

test('includes expand recursively, relative to the page folder', () => {
  const dir = tree({
    'index.html': '<body><!-- include: a/one.html --></body>',
    'a/one.html': '[one <!-- include: b/two.html -->]',
    'b/two.html': 'two',
  });
  assert.equal(expandIncludes(path.join(dir, 'index.html'), dir), '<body>[one two]</body>');
});

test('a missing include or a cycle fails and names the file', () => {
  const missing = tree({ 'index.html': '<!-- include: nope.html -->' });
  assert.throws(() => expandIncludes(path.join(missing, 'index.html'), missing), /missing include: nope\.html/);
  const cyclic = tree({ 'index.html': '<!-- include: a.html -->', 'a.html': '<!-- include: index.html -->' });
  assert.throws(() => expandIncludes(path.join(cyclic, 'index.html'), cyclic), /include cycle/);
});

test('media placeholders become data URIs; a missing medium fails only when media are built', () => {
  const dir = tree({ 'logo.gif': 'GIF89a' });
  const { html, bytes } = replaceMediaPlaceholders('<img src="%MEDIA:logo.gif%"><img src="%MEDIA:logo.gif%">', dir, { strict: true });
  const uri = `data:image/gif;base64,${Buffer.from('GIF89a').toString('base64')}`;
  assert.equal(html, `<img src="${uri}"><img src="${uri}">`);
  assert.equal(bytes, 2 * uri.length);
  assert.throws(() => replaceMediaPlaceholders('%MEDIA:asa.png%', dir, { strict: true }), /medium not generated: asa\.png/);
  assert.match(replaceMediaPlaceholders('%MEDIA:asa.png%', dir, { strict: false }).html, /^data:image\/gif;base64,/);
});

test('inlined scripts cannot close their element early and lose their source-map comment', () => {
  const script = inlineScript('var s = "</script><b>"; var t = "</SCRIPT>";', 'lib');
  assert.equal(script.match(/<\/script>/gi).length, 1);
  assert.ok(script.endsWith('</script>'));
  assert.equal(stripSourceMap('code();\n//# sourceMappingURL=ink.js.map\n'), 'code();\n');
  assert.equal(stripSourceMap('code(); // keep me'), 'code(); // keep me');
  // A deferred one is the same text behind a type no parser runs.
  const inert = inlineScript('var s = "</script>";', 'lib', { deferred: true });
  assert.match(inert, new RegExp(`^<script type="${DEFERRED_SCRIPT_TYPE}" data-lib="lib">`));
  assert.equal(inert.match(/<\/script>/gi).length, 1);
});
