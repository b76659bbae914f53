// The media the page embeds, each with the generator that makes it.
import { encodeLogoGif } from './logo-gif.mjs';
import { encodeRockerOff, encodeRockerOn } from './rocker-png.mjs';
import { encodePortrait } from './portrait-png.mjs';
import { synthesiseStartup } from './startup-sound.mjs';
import { assertLameAvailable, encodeMp3, pcmToWav } from './mp3-encode.mjs';
import { scanMp3 } from './mp3-frames.mjs';
import { encodeAfterpasteWav } from './afterpaste-sound.mjs';

function encodeStartupMp3() {
  const { left, right } = synthesiseStartup();
  const mp3 = encodeMp3(pcmToWav(left, right));
  // Another LAME build could pick other settings silently; the page relies on these.
  const { frames, tag } = scanMp3(mp3);
  const odd = frames.find((f) => f.bitrate !== 64 || f.sampleRate !== 44100 || f.channelMode !== 'joint stereo');
  if (!frames.length || odd || !tag || tag.encoderDelay === undefined) {
    throw new Error('media: lame did not produce a 64 kbit/s CBR 44.1 kHz joint-stereo MP3 with a gapless tag');
  }
  return mp3;
}

/** In the order the page's markup uses them. `before` runs first, so a missing tool fails fast. */
export const MEDIA = [
  { name: 'logo.gif', encode: encodeLogoGif },
  { name: 'rocker-off.png', encode: encodeRockerOff },
  { name: 'rocker-on.png', encode: encodeRockerOn },
  { name: 'asa.png', encode: encodePortrait },
  { name: 'startup.mp3', encode: encodeStartupMp3, before: assertLameAvailable },
  // Not in the markup: the sound engine's script carries it.
  { name: 'afterpaste.wav', encode: encodeAfterpasteWav },
];
