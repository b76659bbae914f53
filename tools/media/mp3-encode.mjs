// Encoding synthesised PCM to MP3 with the LAME command-line encoder.
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, writeFileSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createRandom } from './prng.mjs';
import { SAMPLE_RATE } from './audio-dsp.mjs';

export class LameMissingError extends Error {}

/** Throws a LameMissingError that says how to get the encoder when `lame` is not on PATH. */
export function assertLameAvailable() {
  const probe = spawnSync('lame', ['--version'], { encoding: 'utf8' });
  if (probe.error || probe.status !== 0) {
    throw new LameMissingError(
      'media: the MP3 encoder `lame` was not found on PATH; install it (Debian: apt-get install lame, or run tools/install-deps.sh)',
    );
  }
  return probe.stdout.split('\n')[0].trim();
}

/** 16-bit stereo WAV, with triangular dither from a seeded source so the bytes repeat exactly. */
export function pcmToWav(left, right, seed = 7) {
  const frames = left.length;
  const out = Buffer.alloc(44 + frames * 4);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + frames * 4, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20); // PCM
  out.writeUInt16LE(2, 22);
  out.writeUInt32LE(SAMPLE_RATE, 24);
  out.writeUInt32LE(SAMPLE_RATE * 4, 28);
  out.writeUInt16LE(4, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(frames * 4, 40);
  const random = createRandom(seed);
  const toInt = (v) => Math.max(-32768, Math.min(32767, Math.round(v * 32767 + random() - random())));
  for (let n = 0; n < frames; n++) {
    out.writeInt16LE(toInt(left[n]), 44 + n * 4);
    out.writeInt16LE(toInt(right[n]), 46 + n * 4);
  }
  return out;
}

/** Constant 64 kbit/s, 44.1 kHz (LAME would otherwise resample to 24 kHz at this rate), joint stereo. */
export const LAME_ARGS = ['--quiet', '--cbr', '-b', '64', '--resample', '44.1', '-m', 'j', '-q', '2'];

export function encodeMp3(wav) {
  assertLameAvailable();
  const dir = mkdtempSync(join(tmpdir(), 'quillmor-media-'));
  try {
    const wavPath = join(dir, 'in.wav');
    const mp3Path = join(dir, 'out.mp3');
    writeFileSync(wavPath, wav);
    execFileSync('lame', [...LAME_ARGS, wavPath, mp3Path], { stdio: ['ignore', 'ignore', 'pipe'] });
    return new Uint8Array(readFileSync(mp3Path));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
