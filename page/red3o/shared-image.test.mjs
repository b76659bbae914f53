import test from 'node:test';
import assert from 'node:assert/strict';
import { createSharedImage } from './shared-image.js';

test('shared image: set, read, subscribe, unsubscribe; a failing listener does not stop others', () => {
  const { getSharedImage, getSharedImageInfo, setSharedImage, onSharedImageChange } = createSharedImage();
  const other = createSharedImage();
  assert.equal(getSharedImage(), null);
  const seen = [];
  const off = onSharedImageChange((img) => seen.push(img));
  onSharedImageChange(() => { throw new Error('boom'); });
  const origError = console.error;
  console.error = () => {};
  try {
    const img = { width: 2, height: 1, data: new Uint8ClampedArray(8) };
    setSharedImage(img, { name: 'dune.jpg' });
    assert.equal(getSharedImage(), img);
    assert.deepEqual(getSharedImageInfo(), { name: 'dune.jpg', width: 2, height: 1 });
    assert.equal(other.getSharedImage(), null);
    off();
    setSharedImage(undefined);
    assert.equal(getSharedImage(), null);
    assert.equal(getSharedImageInfo(), null);
    assert.deepEqual(seen, [img]);
  } finally {
    console.error = origError;
  }
});
