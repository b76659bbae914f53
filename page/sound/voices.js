// The engine's effects, synthesised from oscillators and one shared noise buffer. Each voice
// schedules its nodes at `at` (context time) into `out` and returns the sources it started, the
// last of which ends last. Every envelope ends at exact zero before its sources stop, so no
// voice ends in a click of its own.

const SILENT = 0.0001;

function envelope(ctx, out, at, { peak, attack = 0.001, decay }) {
  const g = ctx.createGain();
  g.gain.setValueAtTime(0, at);
  g.gain.linearRampToValueAtTime(peak, at + attack);
  g.gain.exponentialRampToValueAtTime(SILENT, at + attack + decay);
  g.gain.setValueAtTime(0, at + attack + decay + 0.002);
  g.connect(out);
  return { gain: g, end: at + attack + decay + 0.005 };
}

function noiseBurst(ctx, kit, out, at, { hz, q, peak, decay, type = 'bandpass' }) {
  const src = ctx.createBufferSource();
  src.buffer = kit.noise;
  const filter = ctx.createBiquadFilter();
  filter.type = type;
  filter.frequency.value = hz;
  filter.Q.value = q;
  const env = envelope(ctx, out, at, { peak, decay });
  src.connect(filter).connect(env.gain);
  // Each burst reads the noise from its own place, so repeated clicks never sound identical.
  src.start(at, kit.random() * (kit.noise.duration - 0.2));
  src.stop(env.end);
  return { src, end: env.end };
}

function tone(ctx, out, at, { hz, type = 'sine', peak, attack = 0.002, decay, glideTo, lowpass }) {
  const osc = ctx.createOscillator();
  osc.type = type;
  osc.frequency.setValueAtTime(hz, at);
  if (glideTo) osc.frequency.exponentialRampToValueAtTime(glideTo, at + decay);
  const env = envelope(ctx, out, at, { peak, attack, decay });
  if (lowpass) {
    const f = ctx.createBiquadFilter();
    f.type = 'lowpass';
    f.frequency.value = lowpass;
    osc.connect(f).connect(env.gain);
  } else {
    osc.connect(env.gain);
  }
  osc.start(at);
  osc.stop(env.end);
  return { src: osc, end: env.end };
}

const lastOf = (parts) => parts.reduce((a, b) => (b.end > a.end ? b : a));

/** A panel switch or button: a dry snap of filtered noise over a short falling tick. */
function click(ctx, kit, out, at) {
  return [
    noiseBurst(ctx, kit, out, at, { hz: 2400, q: 0.9, peak: 0.55, decay: 0.028 }),
    tone(ctx, out, at, { hz: 1700, glideTo: 900, peak: 0.16, decay: 0.018 }),
  ];
}

/** A key of the deck: a tiny high tick over a soft thock, pitched a little differently each time. */
function key(ctx, kit, out, at) {
  const spread = 0.88 + kit.random() * 0.24;
  return [
    noiseBurst(ctx, kit, out, at, { hz: 3600 * spread, q: 1.4, peak: 0.32, decay: 0.014 }),
    tone(ctx, out, at, { hz: 190 * spread, glideTo: 120, peak: 0.14, decay: 0.03 }),
  ];
}

/** A dialogue choice: the click and two rising blips. */
function choice(ctx, kit, out, at) {
  return [
    ...click(ctx, kit, out, at),
    tone(ctx, out, at + 0.02, { hz: 660, type: 'square', peak: 0.07, decay: 0.05, lowpass: 2600 }),
    tone(ctx, out, at + 0.08, { hz: 990, type: 'square', peak: 0.07, decay: 0.07, lowpass: 2600 }),
  ];
}

/** The deck's alert: two even beeps. */
function alert(ctx, kit, out, at) {
  return [
    tone(ctx, out, at, { hz: 880, type: 'square', peak: 0.12, attack: 0.004, decay: 0.11, lowpass: 2400 }),
    tone(ctx, out, at + 0.17, { hz: 880, type: 'square', peak: 0.12, attack: 0.004, decay: 0.11, lowpass: 2400 }),
  ];
}

/** A new chapter: a low open fifth swelling up through a widening filter and dying away. */
function newchapter(ctx, kit, out, at) {
  const length = 3.2;
  const filter = ctx.createBiquadFilter();
  filter.type = 'lowpass';
  filter.Q.value = 4;
  filter.frequency.setValueAtTime(220, at);
  filter.frequency.exponentialRampToValueAtTime(2200, at + 1.1);
  filter.frequency.exponentialRampToValueAtTime(300, at + length);
  const swell = ctx.createGain();
  swell.gain.setValueAtTime(0, at);
  swell.gain.linearRampToValueAtTime(0.2, at + 0.9);
  swell.gain.exponentialRampToValueAtTime(SILENT, at + length);
  swell.gain.setValueAtTime(0, at + length + 0.01);
  filter.connect(swell).connect(out);
  const parts = [];
  for (const [hz, detune] of [[110, -6], [110, 7], [164.81, 0], [220, 4]]) {
    const osc = ctx.createOscillator();
    osc.type = 'sawtooth';
    osc.frequency.value = hz;
    osc.detune.value = detune;
    osc.connect(filter);
    osc.start(at);
    osc.stop(at + length + 0.02);
    parts.push({ src: osc, end: at + length + 0.02 });
  }
  return parts;
}

/** The after-paste chirp, from its decoded buffer; nothing while it is still being decoded. */
function afterpaste(ctx, kit, out, at) {
  if (!kit.afterpaste) return [];
  const src = ctx.createBufferSource();
  src.buffer = kit.afterpaste;
  const g = ctx.createGain();
  g.gain.value = 0.8;
  src.connect(g).connect(out);
  src.start(at);
  return [{ src, end: at + kit.afterpaste.duration }];
}

export const VOICES = { click, key, choice, alert, newchapter, afterpaste };

/** Every oscillator shape the voices use (their wave tables are built ahead of the first sound). */
export const OSCILLATOR_TYPES = Object.freeze(['sine', 'square', 'sawtooth']);

/** Schedules voice `name`; returns the source that ends last, or null when nothing started. */
export function startVoice(name, ctx, kit, out, at) {
  const parts = VOICES[name](ctx, kit, out, at);
  return parts.length ? lastOf(parts).src : null;
}

/** One second of white noise that every burst and the ambience read from. */
export function makeNoise(ctx, random) {
  const buffer = ctx.createBuffer(1, ctx.sampleRate, ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = random() * 2 - 1;
  return buffer;
}
