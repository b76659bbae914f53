// Saved progress against a storage stand-in: which save a start resumes, what the backup keeps,
// and storage faults that must not stop the start.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createProgress, KEYS } from './progress.js';

const REV = 'r1';
const record = (savedAt, extra = {}) => JSON.stringify({ format: 1, story: REV, savedAt, chapter: 1, stage: 2, ink: '{"s":1}', unlocks: [], mailRead: [], transcript: [], ...extra });
const OLDER = record('2024-03-01T10:00:00.000Z');
const NEWER = record('2024-03-01T11:00:00.000Z', { stage: 3 });
const BROKEN = '{"format":1,"sto';

/** A Storage-like map; `faults` replaces any of its members with one that throws. */
function storage(entries = {}, faults = []) {
  const map = new Map(Object.entries(entries));
  const s = {
    get length() { return map.size; },
    key: (i) => [...map.keys()][i] ?? null,
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => { map.set(k, String(v)); },
    removeItem: (k) => { map.delete(k); },
    map,
  };
  for (const name of faults) Object.defineProperty(s, name, { get() { throw new Error(`${name} unavailable`); } });
  return s;
}

const start = (store, more = {}) => {
  const p = createProgress({ storage: store, storyRev: REV, snapshot: () => ({ chapter: 1, stage: 4, ink: '{"s":2}', unlocks: [], mailRead: [], transcript: [] }), ...more });
  return { p, loaded: p.load() };
};

test('a start resumes the newest save that reads', () => {
  const cases = [
    { name: 'the current slot reads', entries: { [KEYS.current]: 'b', [KEYS.slot('a')]: OLDER, [KEYS.slot('b')]: NEWER }, stage: 3, fellBack: false },
    { name: 'the current slot is cut short', entries: { [KEYS.current]: 'b', [KEYS.slot('a')]: OLDER, [KEYS.slot('b')]: BROKEN }, stage: 2, fellBack: true },
    { name: 'the current slot is missing', entries: { [KEYS.current]: 'a', [KEYS.slot('b')]: OLDER }, stage: 2, fellBack: true },
    { name: 'the pointer names no slot', entries: { [KEYS.current]: 'zz', [KEYS.slot('a')]: OLDER, [KEYS.slot('b')]: NEWER }, stage: 3, fellBack: true },
  ];
  for (const c of cases) {
    const store = storage(c.entries);
    const { loaded } = start(store);
    assert.equal(loaded.state, 'ok', c.name);
    assert.equal(loaded.record.stage, c.stage, c.name);
    assert.equal(Boolean(loaded.fellBack), c.fellBack, c.name);
  }
});

test('falling back keeps the broken save aside and the next save leaves the one resumed from', async () => {
  const store = storage({ [KEYS.current]: 'b', [KEYS.slot('a')]: OLDER, [KEYS.slot('b')]: BROKEN });
  const { p, loaded } = start(store);
  assert.deepEqual(loaded.fellBack, { reason: 'unreadable or cut short', kept: true });
  assert.equal(JSON.parse(store.getItem(KEYS.backup)).keys[KEYS.slot('b')], BROKEN);
  assert.equal(store.getItem(KEYS.current), 'a');
  assert.equal((await p.save()).ok, true);
  assert.equal(store.getItem(KEYS.current), 'b');
  assert.equal(store.getItem(KEYS.slot('a')), OLDER);
});

test('the backup gives up a save only for one worth as much', () => {
  const goodBackup = JSON.stringify({ reason: 'from another version of the story', at: '2024-03-01T09:00:00.000Z', keys: { [KEYS.slot('a')]: OLDER } });
  const brokenBackup = JSON.stringify({ reason: 'unreadable', at: '2024-03-01T09:00:00.000Z', keys: { [KEYS.slot('a')]: BROKEN } });
  const cases = [
    // [what the backup held, what is set aside now, what the backup must hold after]
    { name: 'broken after good', backup: goodBackup, slot: BROKEN, holds: [BROKEN, OLDER] },
    { name: 'broken after broken after good', backup: JSON.stringify({ ...JSON.parse(brokenBackup), earlier: JSON.parse(goodBackup) }), slot: '{x', holds: ['{x', OLDER] },
    { name: 'good after broken', backup: brokenBackup, slot: record('2024-03-01T12:00:00.000Z', { story: 'r0' }), holds: [record('2024-03-01T12:00:00.000Z', { story: 'r0' })] },
    { name: 'broken with no backup', backup: null, slot: BROKEN, holds: [BROKEN] },
    { name: 'over a backup that does not parse', backup: '{{', slot: BROKEN, holds: [BROKEN] },
  ];
  for (const c of cases) {
    const store = storage({ [KEYS.current]: 'b', [KEYS.slot('b')]: c.slot, ...(c.backup ? { [KEYS.backup]: c.backup } : {}) });
    const { loaded } = start(store);
    assert.equal(loaded.state, 'reset', c.name);
    assert.equal(loaded.kept, true, c.name);
    const kept = JSON.parse(store.getItem(KEYS.backup));
    const held = [kept, kept.earlier].filter(Boolean).flatMap((b) => Object.entries(b.keys).filter(([k]) => k !== KEYS.current).map(([, v]) => v));
    assert.deepEqual(held, c.holds, c.name);
    assert.equal(kept.earlier && kept.earlier.earlier, undefined, `${c.name}: the backup stays two deep at most`);
  }
});

test('storage faults at start: the start goes on and says whether progress can be kept', async () => {
  const saved = { [KEYS.current]: 'a', [KEYS.slot('a')]: OLDER };
  const cases = [
    { name: 'no storage at all', store: null, state: 'unavailable' },
    { name: 'length throws, first run', store: storage({}, ['length']), state: 'none', saves: true },
    { name: 'key throws, first run', store: storage({}, ['key']), state: 'none', saves: true },
    { name: 'length throws, a save to resume', store: storage(saved, ['length']), state: 'ok', saves: true },
    { name: 'length throws, a broken save', store: storage({ [KEYS.current]: 'a', [KEYS.slot('a')]: BROKEN }, ['length']), state: 'reset', saves: true },
    { name: 'every read throws', store: storage(saved, ['getItem']), state: 'unavailable' },
  ];
  for (const c of cases) {
    const told = [];
    const { p, loaded } = start(c.store, { onSaved: (r) => told.push(r) });
    assert.equal(loaded.state, c.state, c.name);
    const result = await p.save();
    assert.equal(result.ok, Boolean(c.saves), c.name);
    assert.deepEqual(told, [result], `${c.name}: every save is told`);
  }
});
