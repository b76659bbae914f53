// The four sound levels as the page keeps them between runs: in the page's own storage (which
// the desktop host keeps per user), under a key that carries its format's version, as JSON
//   {"ambience":38,"boot":75,"click":75,"keypress":75}
// A value that is missing, not a whole number or outside 0..100 reads as that level's default;
// the others are kept. A later format gets a new key, so an older build never misreads it.
import { CHANNELS, DEFAULT_LEVELS } from '../kit/sound-channels.js';

export const LEVELS_KEY = 'quillmor.levels.v1';

/** The page's storage, or null where it cannot be reached (reading it may throw). */
export function pageStorage() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

const isLevel = (v) => Number.isInteger(v) && v >= 0 && v <= 100;

/** Levels from the stored text; each unusable value falls back to its default. */
export function parseLevels(text) {
  let stored = null;
  if (typeof text === 'string') {
    try {
      stored = JSON.parse(text);
    } catch {
      stored = null;
    }
  }
  const levels = {};
  for (const ch of CHANNELS) {
    const value = stored && typeof stored === 'object' && !Array.isArray(stored) ? stored[ch] : undefined;
    levels[ch] = isLevel(value) ? value : DEFAULT_LEVELS[ch];
  }
  return levels;
}

export function readLevels(storage = pageStorage()) {
  try {
    return parseLevels(storage ? storage.getItem(LEVELS_KEY) : null);
  } catch {
    return parseLevels(null);
  }
}

/** Stores the levels; false when the storage refused (full, blocked or absent). */
export function writeLevels(levels, storage = pageStorage()) {
  if (!storage) return false;
  const out = {};
  for (const ch of CHANNELS) out[ch] = levels[ch];
  try {
    storage.setItem(LEVELS_KEY, JSON.stringify(out));
    return true;
  } catch {
    return false;
  }
}
