// Saved progress in the web view's own storage. A save is written into the slot that does not
// hold the current save, read back, and only then made current by flipping one small pointer:
// a write that fails (storage full, refused) leaves the last good save exactly as it was.
//
// Anything found that cannot be trusted (unreadable, cut short, written for another revision of
// the story or by a newer program) is never loaded and never thrown away: it is moved under the
// backup key and the game starts fresh.

import { NOTHING_YET } from '../kit/progress-answers.js';

export const SAVE_FORMAT = 1;
export const KEY_PREFIX = 'quillmor.progress';
export const KEYS = {
  current: `${KEY_PREFIX}.v${SAVE_FORMAT}.current`,
  slot: (name) => `${KEY_PREFIX}.v${SAVE_FORMAT}.${name}`,
  backup: `${KEY_PREFIX}.backup`,
};
const SLOTS = ['a', 'b'];
/** The reasons a save is whole yet cannot be resumed here: worth keeping over a broken one. */
const INTACT = ['from another version of the story', 'written by a newer program', 'from an older program'];
const UNAVAILABLE = 'storage unavailable';

/** Why a stored record cannot be loaded, or null when it can. */
export function checkRecord(record, storyRev) {
  if (!record || typeof record !== 'object' || Array.isArray(record)) return 'unreadable';
  if (typeof record.format !== 'number') return 'unreadable';
  if (record.format > SAVE_FORMAT) return 'written by a newer program';
  if (record.format !== SAVE_FORMAT) return 'from an older program';
  if (String(record.story) !== String(storyRev)) return 'from another version of the story';
  if (typeof record.ink !== 'string' || !record.ink.startsWith('{')) return 'incomplete';
  if (!Array.isArray(record.unlocks) || !Array.isArray(record.mailRead) || !Array.isArray(record.transcript)) return 'incomplete';
  if (typeof record.savedAt !== 'string' || Number.isNaN(Date.parse(record.savedAt))) return 'incomplete';
  return null;
}

function errorText(err) {
  const name = err && err.name;
  if (name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED') return 'storage full';
  if (name === 'SecurityError') return 'storage refused';
  return (err && err.message) || String(err);
}

/**
 * storage:  a Storage (localStorage), or null where the page has none
 * storyRev: the running story's revision; a save for another revision is set aside
 * snapshot: () → the game's state to save (chapter, stage, ink, unlocks, mailRead, transcript)
 * now:      () → Date
 * reload:   starts the page afresh after NEW GAME
 */
export function createProgress({ storage, storyRev, snapshot = () => null, now = () => new Date(), reload = () => {}, onSaved = () => {} }) {
  let lastSaved = null;
  let lastResult = null;
  // The record this run resumes from, until it is set aside or a new game forgets it.
  let resumed = null;

  const get = (key) => storage.getItem(key);

  /** The keys this format's progress lives under; the known ones where the storage cannot list its own. */
  function saveKeys() {
    try {
      const keys = [];
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i);
        if (key && key.startsWith(`${KEY_PREFIX}.v${SAVE_FORMAT}.`)) keys.push(key);
      }
      return keys;
    } catch {
      return [KEYS.current, ...SLOTS.map(KEYS.slot)];
    }
  }

  /** 2: a save this story can resume; 1: a whole save of another version or program; 0: anything else. */
  function worth(text) {
    let record;
    try { record = JSON.parse(text); } catch { return 0; }
    const why = checkRecord(record, storyRev);
    if (!why) return 2;
    return INTACT.includes(why) ? 1 : 0;
  }
  const worthOf = (entry) => Math.max(0, ...Object.values((entry && entry.keys) || {}).map(worth));

  /**
   * Moves what is stored under `keys` (every save key by default) to the backup key; returns
   * whether it could. A backup holding a save worth more than what is set aside now is kept in
   * the new one, one level down, so a broken record never pushes a good save out.
   */
  function backUp(reason, keys = null) {
    // Set aside, the record is not played on, whether or not the backup can be written.
    resumed = null;
    try {
      const found = {};
      for (const key of keys || saveKeys()) {
        const text = get(key);
        if (text !== null) found[key] = text;
      }
      const entry = { reason, at: now().toISOString(), keys: found };
      let previous = null;
      try { previous = JSON.parse(get(KEYS.backup)); } catch { /* nothing worth keeping there */ }
      if (previous && typeof previous === 'object' && previous.keys && typeof previous.keys === 'object') {
        const { earlier, ...own } = previous;
        const best = [own, earlier].filter(Boolean).reduce((a, b) => (worthOf(b) > worthOf(a) ? b : a));
        if (worthOf(best) > worthOf(entry)) entry.earlier = best;
      }
      // Without room for the backup the old data stays where it is, untouched; the fresh game
      // simply writes into the other slot first.
      storage.setItem(KEYS.backup, JSON.stringify(entry));
      for (const key of Object.keys(found)) storage.removeItem(key);
      return true;
    } catch {
      return false;
    }
  }

  /** { text, record, reason }: a slot's save and why it cannot be resumed (null when it can). */
  function readSlot(name) {
    const text = SLOTS.includes(name) ? get(KEYS.slot(name)) : null;
    if (text === null) return { text, reason: SLOTS.includes(name) ? 'missing' : 'unreadable' };
    let record;
    try { record = JSON.parse(text); } catch { return { text, reason: 'unreadable or cut short' }; }
    return { text, record, reason: checkRecord(record, storyRev) };
  }

  function resume(record, fellBack = null) {
    lastSaved = new Date(record.savedAt);
    resumed = record;
    return fellBack ? { state: 'ok', record, fellBack } : { state: 'ok', record };
  }

  function readStored() {
    const pointer = get(KEYS.current);
    if (pointer === null) {
      // Another program's progress (an older or newer format) is left in place and mentioned.
      let keys = [];
      try { keys = Array.from({ length: storage.length }, (_, i) => storage.key(i) || ''); } catch { /* not listed: none seen */ }
      for (const key of keys) {
        const m = new RegExp(`^${KEY_PREFIX.replace(/\./g, '\\.')}\\.v(\\d+)\\.`).exec(key);
        if (m && Number(m[1]) !== SAVE_FORMAT) {
          return { state: 'reset', reason: Number(m[1]) > SAVE_FORMAT ? 'written by a newer program' : 'from an older program', kept: true };
        }
      }
      return { state: 'none' };
    }
    const current = readSlot(pointer);
    if (!current.reason) return resume(current.record);
    // A write cut short leaves the save before it in the other slot: the newest one that reads
    // is resumed, and the pointer moved to it so the next save goes over the broken one's slot.
    const other = SLOTS.filter((name) => name !== pointer).map((name) => ({ name, ...readSlot(name) }))
      .filter((slot) => !slot.reason)
      .sort((x, y) => Date.parse(y.record.savedAt) - Date.parse(x.record.savedAt))[0];
    if (!other) return { state: 'reset', reason: current.reason, kept: backUp(current.reason) };
    const kept = current.text === null || backUp(current.reason, [KEYS.slot(pointer)]);
    try { storage.setItem(KEYS.current, other.name); } catch { /* the next save flips it */ }
    return resume(other.record, { reason: current.reason, kept });
  }

  /**
   * What the storage holds: { state: 'none' } for a first run, { state: 'ok', record, fellBack? }
   * to resume (`fellBack` { reason, kept } when the latest save could not be read and the one
   * before it is resumed), { state: 'reset', reason, kept } when the stored progress was set
   * aside, or { state: 'unavailable', reason } when the storage cannot be read at all.
   */
  function load() {
    if (!storage) return { state: 'unavailable', reason: UNAVAILABLE };
    try {
      return readStored();
    } catch (err) {
      return { state: 'unavailable', reason: errorText(err) };
    }
  }

  async function save() {
    const state = snapshot();
    if (!state) return (lastResult = { ok: false, error: NOTHING_YET });
    if (!storage) {
      lastResult = { ok: false, error: UNAVAILABLE };
      onSaved(lastResult);
      return lastResult;
    }
    const at = now();
    const record = { format: SAVE_FORMAT, story: String(storyRev), savedAt: at.toISOString(), ...state };
    const text = JSON.stringify(record);
    let pointer = null;
    try { pointer = get(KEYS.current); } catch { /* treated as no save yet */ }
    const target = pointer === 'a' ? 'b' : 'a';
    try {
      storage.setItem(KEYS.slot(target), text);
      // A storage that quietly kept less than it was given must not become the current save.
      if (get(KEYS.slot(target)) !== text) throw new Error('storage kept a different copy');
      storage.setItem(KEYS.current, target);
    } catch (err) {
      lastResult = { ok: false, error: errorText(err) };
      onSaved(lastResult);
      return lastResult;
    }
    lastSaved = at;
    lastResult = { ok: true, at };
    onSaved(lastResult);
    return lastResult;
  }

  /** Forgets the saved progress (the backup stays) and starts the page afresh. */
  async function newGame() {
    if (storage) {
      for (const key of [KEYS.current, ...SLOTS.map(KEYS.slot)]) {
        try { storage.removeItem(key); } catch { /* nothing more can be done */ }
      }
    }
    lastSaved = null;
    resumed = null;
    reload();
  }

  return {
    load,
    /** Sets stored progress aside under the backup key (for a save the story could not take). */
    setAside: (reason) => backUp(reason),
    save,
    newGame,
    lastSaved: () => lastSaved,
    /** The saved record this run resumes from (as loaded), or null for a fresh game. */
    resumesFrom: () => resumed,
    get lastResult() { return lastResult; },
  };
}
