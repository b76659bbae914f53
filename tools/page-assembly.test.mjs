import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gunzipSync } from 'node:zlib';
import { expandIncludes, deferMedia, carrier, inlineScript, stripSourceMap, DEFERRED_PACKING } from './page-assembly.mjs';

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

test('media leave the markup for one carrier each; a missing medium fails only when media are built', () => {
  const dir = tree({ 'logo.gif': 'GIF89a' });
  const { html, carriers, bytes } = deferMedia('<img src="%MEDIA:logo.gif%"><img class="b" src="%MEDIA:logo.gif%">', dir, { strict: true });
  const uri = `data:image/gif;base64,${Buffer.from('GIF89a').toString('base64')}`;
  assert.equal(html, '<img data-media="logo.gif"><img class="b" data-media="logo.gif">');
  assert.equal(carriers, `<template data-medium="logo.gif">${uri}</template>`);
  assert.equal(bytes, carriers.length);
  assert.throws(() => deferMedia('<img src="%MEDIA:asa.png%">', dir, { strict: true }), /medium not generated: asa\.png/);
  assert.match(deferMedia('<img src="%MEDIA:asa.png%">', dir, { strict: false }).carriers, /^<template data-medium="asa\.png">data:image\/gif;base64,/);
  // Only an element's source can be deferred; anywhere else the page would be left with the placeholder.
  assert.throws(() => deferMedia('<div style="background:url(%MEDIA:logo.gif%)">', dir, { strict: true }), /only be an element's src/);
  // Nothing the parser would read as markup can be carried.
  assert.throws(() => carrier({}, 'a<b'), /base64 or a data URI/);
});

test('inlined scripts cannot close their element early and lose their source-map comment', () => {
  const script = inlineScript('var s = "</script><b>"; var t = "</SCRIPT>";', 'lib');
  assert.equal(script.match(/<\/script>/gi).length, 1);
  assert.ok(script.endsWith('</script>'));
  assert.equal(stripSourceMap('code();\n//# sourceMappingURL=ink.js.map\n'), 'code();\n');
  assert.equal(stripSourceMap('code(); // keep me'), 'code(); // keep me');
  // A deferred one is an inert template, packed; unpacked it is the source itself.
  const source = 'var s = "</script>"; var é = "ü";';
  const inert = inlineScript(source, 'lib', { deferred: true });
  const m = inert.match(new RegExp(`^<template data-lib="lib" data-packing="${DEFERRED_PACKING}">([A-Za-z0-9+/=]+)</template>$`));
  assert.ok(m, inert);
  assert.equal(gunzipSync(Buffer.from(m[1], 'base64')).toString('utf8'), source);
});
