import test from 'node:test';
import assert from 'node:assert/strict';
import { getSharedImage, setSharedImage, onSharedImageChange } from './shared-image.js';

test('shared image: set, read, subscribe, unsubscribe; a failing listener does not stop others', () => {
  assert.equal(getSharedImage(), null);
  const seen = [];
  const off = onSharedImageChange((img) => seen.push(img));
  onSharedImageChange(() => { throw new Error('boom'); });
  const origError = console.error;
  console.error = () => {};
  try {
    const img = { width: 2, height: 1, data: new Uint8ClampedArray(8) };
    setSharedImage(img);
    assert.equal(getSharedImage(), img);
    off();
    setSharedImage(undefined);
    assert.equal(getSharedImage(), null);
    assert.deepEqual(seen, [img]);
  } finally {
    console.error = origError;
  }
});
