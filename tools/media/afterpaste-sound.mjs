// The deck's after-paste sound: a short rising three-note chirp, the terminal acknowledging a
// block of pasted code. It plays through the page's sound engine, which decodes it once, so it
// is stored as plain PCM in a WAV (every engine decodes that, with no encoder delay to trim).
export const AFTERPASTE_RATE = 16000;
const LENGTH_S = 0.42;
const PEAK = 0.7;

// [start s, frequency Hz, length s]: a fifth and an octave above the first note.
const NOTES = [
  [0.0, 659.26, 0.07],
  [0.06, 987.77, 0.07],
  [0.12, 1318.51, 0.22],
];

/** The chirp as floats in -1..1 at AFTERPASTE_RATE. */
export function synthesiseAfterpaste() {
  const n = Math.round(LENGTH_S * AFTERPASTE_RATE);
  const out = new Float64Array(n);
  for (const [start, hz, len] of NOTES) {
    const first = Math.round(start * AFTERPASTE_RATE);
    const count = Math.round(len * AFTERPASTE_RATE);
    for (let i = 0; i < count && first + i < n; i++) {
      const t = i / AFTERPASTE_RATE;
      // A soft square (fundamental plus odd partials) under a 2 ms attack and an exponential fall.
      const phase = 2 * Math.PI * hz * t;
      const tone = Math.sin(phase) + Math.sin(3 * phase) / 6 + Math.sin(5 * phase) / 14;
      const env = Math.min(1, t / 0.002) * Math.exp(-t / (len / 3.2));
      out[first + i] += tone * env;
    }
  }
  // Rounds off the square's edges, then takes the tail to exact silence so nothing clicks.
  const low = createLowPassAt(3800);
  let peak = 0;
  for (let i = 0; i < n; i++) {
    out[i] = low(out[i]);
    peak = Math.max(peak, Math.abs(out[i]));
  }
  const fadeFrom = n - Math.round(0.03 * AFTERPASTE_RATE);
  for (let i = 0; i < n; i++) {
    const fade = i < fadeFrom ? 1 : (n - 1 - i) / (n - 1 - fadeFrom);
    out[i] = (out[i] / peak) * PEAK * fade;
  }
  return out;
}

// A one-pole low-pass at this sound's own rate (the shared filters run at the start-up sound's).
function createLowPassAt(cutoffHz) {
  const k = 1 - Math.exp((-2 * Math.PI * cutoffHz) / AFTERPASTE_RATE);
  let y = 0;
  return (x) => (y += k * (x - y));
}

/** 16-bit mono PCM WAV of the samples. */
export function monoWav(samples, rate) {
  const out = Buffer.alloc(44 + samples.length * 2);
  out.write('RIFF', 0, 'ascii');
  out.writeUInt32LE(36 + samples.length * 2, 4);
  out.write('WAVEfmt ', 8, 'ascii');
  out.writeUInt32LE(16, 16);
  out.writeUInt16LE(1, 20);
  out.writeUInt16LE(1, 22);
  out.writeUInt32LE(rate, 24);
  out.writeUInt32LE(rate * 2, 28);
  out.writeUInt16LE(2, 32);
  out.writeUInt16LE(16, 34);
  out.write('data', 36, 'ascii');
  out.writeUInt32LE(samples.length * 2, 40);
  for (let i = 0; i < samples.length; i++) {
    out.writeInt16LE(Math.max(-32768, Math.min(32767, Math.round(samples[i] * 32767))), 44 + i * 2);
  }
  return new Uint8Array(out);
}

export function encodeAfterpasteWav() {
  return monoWav(synthesiseAfterpaste(), AFTERPASTE_RATE);
}
