// The sound engine: createSound() for page/main.js, and the delegated click sounds.
import { createSound as createEngine } from './engine.js';
import { afterpasteBytes } from './afterpaste.js';

/** The engine (see engine.js for its options), with the after-paste sound built into the page. */
export const createSound = (options = {}) => createEngine({ afterpasteBytes, ...options });

export { CHANNEL_OF } from './engine.js';
export { attachUiSounds } from './ui-sounds.js';
export { CHANNELS, DEFAULT_LEVELS, levelToGain, clampLevel } from './levels.js';
export { SFX_AFTERPASTE_B64 } from './afterpaste.js';
