// The sound engine: createSound() for page/main.js, and the delegated click sounds.
export { createSound, CHANNEL_OF } from './engine.js';
export { attachUiSounds } from './ui-sounds.js';
export { CHANNELS, DEFAULT_LEVELS, levelToGain, clampLevel } from './levels.js';
export { SFX_AFTERPASTE_B64 } from './afterpaste.js';
