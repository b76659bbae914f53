// The after-paste sound, built into the script as base64 (a 16 kHz mono WAV made by
// tools/media/afterpaste-sound.mjs).
import AFTERPASTE_DATA_URL from '../../build/media/afterpaste.wav';

export const SFX_AFTERPASTE_B64 = AFTERPASTE_DATA_URL.slice(AFTERPASTE_DATA_URL.indexOf(',') + 1);

/** The sound's bytes, for the engine to decode. */
export function afterpasteBytes() {
  const text = atob(SFX_AFTERPASTE_B64);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes.buffer;
}
