// The four sound channels, their factory levels and how a level becomes a gain.

export { CHANNELS, DEFAULT_LEVELS } from '../kit/sound-channels.js';

/** A whole percent from 0 to 100, or null for anything that is not a finite number. */
export function clampLevel(value) {
  if (typeof value !== 'number' || !Number.isFinite(value)) return null;
  return Math.min(100, Math.max(0, Math.round(value)));
}

// Loudness as heard grows about as amplitude to the power 0.6 (Stevens' law for loudness, the
// same rule as "10 dB louder sounds twice as loud"). A gain of (level/100)^(1/0.6) therefore
// makes equal slider steps sound like equal steps of loudness, where a linear gain would crowd
// all the audible change into the slider's bottom fifth:
//   100 → 1.00 (0 dB)   75 → 0.62 (−4 dB)   38 → 0.20 (−14 dB)   10 → 0.02 (−33 dB)
// and 0 is exactly 0: silence, not a quiet floor.
export const LOUDNESS_EXPONENT = 5 / 3;

/** The gain (0..1) for a level in percent. */
export function levelToGain(level) {
  const percent = clampLevel(level);
  if (!percent) return 0;
  return (percent / 100) ** LOUDNESS_EXPONENT;
}
