// Reading the stored levels back: whatever is stored, each level is a whole percent, and only
// the unusable ones fall back to their defaults.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseLevels, readLevels, writeLevels, LEVELS_KEY } from './stored-levels.js';

const DEFAULTS = { ambience: 38, boot: 75, click: 75, keypress: 75 };

function memoryStorage(initial = {}) {
  const data = new Map(Object.entries(initial));
  return {
    getItem: (k) => (data.has(k) ? data.get(k) : null),
    setItem: (k, v) => { data.set(k, String(v)); },
    data,
  };
}

test('stored text → levels, falling back per level', () => {
  const cases = [
    ['nothing stored', null, DEFAULTS],
    ['all four', '{"ambience":0,"boot":100,"click":12,"keypress":99}', { ambience: 0, boot: 100, click: 12, keypress: 99 }],
    ['not JSON', '{ambience:10', DEFAULTS],
    ['truncated', '{"ambience":10,"boot":', DEFAULTS],
    ['an array', '[10,20,30,40]', DEFAULTS],
    ['a bare number', '42', DEFAULTS],
    ['JSON null', 'null', DEFAULTS],
    ['one missing', '{"ambience":5,"boot":6,"click":7}', { ambience: 5, boot: 6, click: 7, keypress: 75 }],
    ['out of range', '{"ambience":-1,"boot":101,"click":50,"keypress":1e9}', { ...DEFAULTS, click: 50 }],
    ['not whole numbers', '{"ambience":12.5,"boot":"80","click":true,"keypress":null}', DEFAULTS],
    ['extra keys ignored', '{"ambience":20,"volume":3,"__proto__":{"click":1}}', { ...DEFAULTS, ambience: 20 }],
  ];
  for (const [name, text, expected] of cases) assert.deepEqual(parseLevels(text), expected, name);
});

test('written levels read back the same, under the versioned key', () => {
  const storage = memoryStorage();
  const levels = { ambience: 3, boot: 0, click: 100, keypress: 61 };
  assert.equal(writeLevels(levels, storage), true);
  assert.deepEqual(JSON.parse(storage.data.get(LEVELS_KEY)), levels);
  assert.deepEqual(readLevels(storage), levels);
});

test('a storage that refuses or is missing: defaults on read, false on write, nothing thrown', () => {
  const refusing = {
    getItem() { throw new DOMException('denied', 'SecurityError'); },
    setItem() { throw new DOMException('full', 'QuotaExceededError'); },
  };
  assert.deepEqual(readLevels(refusing), DEFAULTS);
  assert.equal(writeLevels(DEFAULTS, refusing), false);
  assert.deepEqual(readLevels(null), DEFAULTS);
  assert.equal(writeLevels(DEFAULTS, null), false);
});
