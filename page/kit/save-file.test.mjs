import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createFileSaver, savedText } from './save-file.js';

/** A document that records the links clicked, and object URLs that record what was revoked. */
function fakePage() {
  const clicked = [];
  const revoked = new Set();
  let serial = 0;
  const doc = {
    body: { appendChild() {} },
    createElement: () => ({ style: {}, click() { clicked.push({ href: this.href, download: this.download }); }, remove() {} }),
  };
  const urls = { createObjectURL: () => `blob:quillmor://app/${++serial}`, revokeObjectURL: (u) => revoked.add(u) };
  return { doc, urls, clicked, revoked };
}

/** The host's bridge as far as events go: `emit` delivers one to the page's listeners. */
function fakeHost() {
  const handlers = new Map();
  return {
    event: { listen: async (name, handler) => { handlers.set(name, handler); return () => {}; } },
    emit: (name, payload) => handlers.get(name)({ event: name, payload }),
  };
}

test('in the host a save is settled by the host\'s word for its own URL: the name the file got, or why not', async () => {
  const page = fakePage();
  const host = fakeHost();
  const saver = createFileSaver({ host, doc: page.doc, urls: page.urls });
  await Promise.resolve(); // the listeners are in
  assert.equal(saver.needsGesture, true);

  const first = saver.save(new Blob(['a']), 'art.png');
  const second = saver.save(new Blob(['b']), 'art.png');
  // The click is made at once, inside the caller's handler.
  assert.deepEqual(page.clicked, [
    { href: 'blob:quillmor://app/1', download: 'art.png' },
    { href: 'blob:quillmor://app/2', download: 'art.png' },
  ]);
  host.emit('download.finished', { url: 'blob:quillmor://app/9', name: 'other.png' }); // not ours
  host.emit('download.failed', { url: 'blob:quillmor://app/2', name: 'art (1).png', reason: 'cannot write into the download folder: Permission denied' });
  host.emit('download.finished', { url: 'blob:quillmor://app/1', name: 'art (1).png' });
  assert.deepEqual(await first, { saved: true, name: 'art (1).png' });
  assert.deepEqual(await second, { saved: false, name: 'art.png', reason: 'cannot write into the download folder: Permission denied' });
  assert.deepEqual([...page.revoked].sort(), ['blob:quillmor://app/1', 'blob:quillmor://app/2']);
  // A late or repeated word for a settled save changes nothing.
  host.emit('download.finished', { url: 'blob:quillmor://app/2', name: 'art (1).png' });
  assert.deepEqual(await second, { saved: false, name: 'art.png', reason: 'cannot write into the download folder: Permission denied' });
});

test('in the host a save the host never answers for fails after the timeout; in a browser tab the handed-over download counts as saved', async () => {
  const page = fakePage();
  const silent = createFileSaver({ host: fakeHost(), doc: page.doc, urls: page.urls, timeoutMs: 5 });
  assert.deepEqual(await silent.save(new Blob(['a']), 'art.png'), { saved: false, name: 'art.png', reason: 'the host never said the file was written' });
  assert.ok(page.revoked.has('blob:quillmor://app/1'));

  const browser = createFileSaver({ doc: page.doc, urls: page.urls, browserUrlMs: 0 });
  assert.equal(browser.needsGesture, false);
  assert.deepEqual(await browser.save(new Blob(['b']), 'art.gif'), { saved: true, name: 'art.gif' });
  assert.deepEqual(page.clicked.at(-1), { href: 'blob:quillmor://app/2', download: 'art.gif' });
});

test('the readout names what was saved, or what was not and why', () => {
  assert.equal(savedText({ saved: true, name: 'art (1).png' }), 'SAVED art (1).png');
  assert.equal(savedText({ saved: false, name: 'art.png', reason: 'cannot make the download folder: Not a directory' }),
    'ERROR: NOT SAVED: art.png — CANNOT MAKE THE DOWNLOAD FOLDER: NOT A DIRECTORY');
});
