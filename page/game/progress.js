// Saved progress in the web view's own storage. A save is written into the slot that does not
// hold the current save, read back, and only then made current by flipping one small pointer:
// a write that fails (storage full, refused) leaves the last good save exactly as it was.
//
// Anything found that cannot be trusted (unreadable, cut short, written for another revision of
// the story or by a newer program) is never loaded and never thrown away: it is moved under the
// backup key and the game starts fresh.

export const SAVE_FORMAT = 1;
/** The answer to a save asked for before the story has reached its first stop. */
export const NOTHING_YET = 'NOTHING TO SAVE YET';
export const KEY_PREFIX = 'quillmor.progress';
export const KEYS = {
  current: `${KEY_PREFIX}.v${SAVE_FORMAT}.current`,
  slot: (name) => `${KEY_PREFIX}.v${SAVE_FORMAT}.${name}`,
  backup: `${KEY_PREFIX}.backup`,
};
const SLOTS = ['a', 'b'];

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

  /** Moves whatever is stored under the save keys to the backup key; returns whether it could. */
  function backUp(reason) {
    // Set aside, the record is not played on, whether or not the backup can be written.
    resumed = null;
    const found = {};
    for (let i = 0; i < storage.length; i++) {
      const key = storage.key(i);
      if (key && key.startsWith(`${KEY_PREFIX}.v${SAVE_FORMAT}.`)) found[key] = get(key);
    }
    try {
      storage.setItem(KEYS.backup, JSON.stringify({ reason, at: now().toISOString(), keys: found }));
    } catch {
      // Without room for the backup the old data stays where it is, untouched; the fresh game
      // simply writes into the other slot first.
      return false;
    }
    for (const key of Object.keys(found)) storage.removeItem(key);
    return true;
  }

  /**
   * What the storage holds: { state: 'none' } for a first run, { state: 'ok', record } to resume,
   * or { state: 'reset', reason, kept } when the stored progress was set aside.
   */
  function load() {
    if (!storage) return { state: 'none' };
    let pointer;
    try { pointer = get(KEYS.current); } catch (err) { return { state: 'reset', reason: errorText(err), kept: false }; }
    if (pointer === null) {
      // Another program's progress (an older or newer format) is left in place and mentioned.
      for (let i = 0; i < storage.length; i++) {
        const key = storage.key(i) || '';
        const m = new RegExp(`^${KEY_PREFIX.replace(/\./g, '\\.')}\\.v(\\d+)\\.`).exec(key);
        if (m && Number(m[1]) !== SAVE_FORMAT) {
          return { state: 'reset', reason: Number(m[1]) > SAVE_FORMAT ? 'written by a newer program' : 'from an older program', kept: true };
        }
      }
      return { state: 'none' };
    }
    let reason = null;
    let record = null;
    if (!SLOTS.includes(pointer)) reason = 'unreadable';
    else {
      const text = get(KEYS.slot(pointer));
      if (text === null) reason = 'missing';
      else {
        try { record = JSON.parse(text); } catch { reason = 'unreadable or cut short'; }
        if (!reason) reason = checkRecord(record, storyRev);
      }
    }
    if (reason) return { state: 'reset', reason, kept: backUp(reason) };
    lastSaved = new Date(record.savedAt);
    resumed = record;
    return { state: 'ok', record };
  }

  async function save() {
    const state = snapshot();
    if (!state) return (lastResult = { ok: false, error: NOTHING_YET });
    if (!storage) return (lastResult = { ok: false, error: 'no storage' });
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
