// The console's start-up sound: mains switch, transformer hum swelling as relays pull in
// each stage, fans and the disk spinning up, the CRT's degauss thump, its high-voltage whine
// and static, a POST beep, and the machine settling before it fades.
import { createRandom } from './prng.mjs';
import {
  SAMPLE_RATE,
  createBandPass,
  createLowPass,
  createHighPass,
  panGains,
  breakpoints,
  createMix,
} from './audio-dsp.mjs';

/** Programme length in samples: with the encoder's delay and padding this fills 1,026 MPEG frames. */
export const STARTUP_SAMPLES = 1179516;
const FADE_START = 22.4;
const END = STARTUP_SAMPLES / SAMPLE_RATE;
const PEAK = 0.89; // about -1 dBFS

// When each relay pulls in, where it sits, and how much load (hum) its stage adds.
const RELAYS = [
  { t: 1.18, pan: -0.3, load: 0.12 },
  { t: 1.95, pan: 0.35, load: 0.1 },
  { t: 2.42, pan: 0.1, load: 0.08 },
  { t: 3.86, pan: -0.55, load: 0.12 },
  { t: 4.02, pan: -0.5, load: 0 },
  { t: 5.95, pan: 0.2, load: 0.1 },
  { t: 9.4, pan: 0.5, load: 0.06 },
  { t: 12.05, pan: -0.2, load: 0.08 },
  { t: 12.21, pan: -0.15, load: 0 },
  { t: 15.1, pan: 0.4, load: 0.05 },
  { t: 18.3, pan: -0.4, load: 0.05 },
  { t: 18.42, pan: -0.35, load: 0 },
  { t: 20.9, pan: 0.25, load: 0.04 },
];
const MAINS_SWITCH = 0.12;
const DEGAUSS = 6.3;
const POST_BEEP = 13.4;

const seconds = (t) => Math.round(t * SAMPLE_RATE);

/** A struck mechanical part: a few damped partials and a breath of noise, added at time t. */
function strike(mix, random, t, { partials, noise, noiseHz, decay, gain, pan }) {
  const start = seconds(t);
  const gains = panGains(pan);
  const band = createBandPass(noiseHz, 1.2);
  const longest = Math.max(decay, ...partials.map(([, , tau]) => tau));
  const length = seconds(longest * 8);
  const tail = Math.round(length * 0.2); // taper the last stretch so the cut-off never clicks
  const phases = partials.map(() => random() * Math.PI * 2);
  for (let n = 0; n < length; n++) {
    const time = n / SAMPLE_RATE;
    const taper = Math.min(1, (length - n) / tail);
    let v = 0;
    partials.forEach(([hz, amp, tau], p) => {
      v += amp * Math.exp(-time / tau) * Math.sin(2 * Math.PI * hz * time + phases[p]);
    });
    v += noise * band.step(random() * 2 - 1) * Math.exp(-time / (decay * 0.5));
    mix.add(start + n, v * gain * taper, gains);
  }
}

function relayClick(mix, random, { t, pan }) {
  // Pull-in: the armature hits the pole piece, then the contacts close and bounce once.
  strike(mix, random, t, {
    partials: [[3900 + random() * 600, 0.5, 0.004], [2200 + random() * 300, 0.6, 0.007], [640, 0.3, 0.012]],
    noise: 1.4, noiseHz: 3000, decay: 0.006, gain: 0.32, pan,
  });
  strike(mix, random, t + 0.011, {
    partials: [[1150 + random() * 150, 0.5, 0.01], [820, 0.4, 0.018]],
    noise: 0.8, noiseHz: 1800, decay: 0.008, gain: 0.22, pan,
  });
  strike(mix, random, t + 0.019, {
    partials: [[4300, 0.3, 0.003]], noise: 0.6, noiseHz: 4200, decay: 0.003, gain: 0.1, pan,
  });
}

function mainsSwitch(mix, random) {
  const start = seconds(MAINS_SWITCH);
  // The heavy switch thumps through the chassis: a falling low sine under the click.
  let phase = 0;
  for (let n = 0; n < seconds(0.5); n++) {
    const time = n / SAMPLE_RATE;
    phase += (2 * Math.PI * (42 + 60 * Math.exp(-time / 0.03))) / SAMPLE_RATE;
    mix.add(start + n, 0.55 * Math.exp(-time / 0.09) * Math.sin(phase), [0.7, 0.7]);
  }
  strike(mix, random, MAINS_SWITCH, {
    partials: [[1800, 0.5, 0.02], [3100, 0.35, 0.012], [5200, 0.2, 0.006], [420, 0.4, 0.03]],
    noise: 1.2, noiseHz: 2500, decay: 0.012, gain: 0.5, pan: 0,
  });
  strike(mix, random, MAINS_SWITCH + 0.016, {
    partials: [[1700, 0.3, 0.01], [2900, 0.2, 0.008]], noise: 0.7, noiseHz: 2800, decay: 0.006, gain: 0.25, pan: 0.05,
  });
}

/** Transformer hum: twice the mains frequency and its harmonics, swelling with each stage's load. */
function transformerHum(mix, random, master) {
  let load = 0.25;
  const steps = RELAYS.map((r) => [r.t + 0.02, (load += r.load)]);
  const level = breakpoints([[0, 0], [MAINS_SWITCH, 0], ...steps.flatMap(([t, l], i) => [[t, i === 0 ? 0.25 : steps[i - 1][1]], [t + 0.35, l]])]);
  const smooth = createLowPass(3);
  const buzz = createBandPass(620, 0.9);
  const start = seconds(MAINS_SWITCH);
  for (let n = start; n < mix.length; n++) {
    const t = n / SAMPLE_RATE;
    const since = t - MAINS_SWITCH;
    const inrush = 1 + 2.5 * Math.exp(-since / 0.12); // magnetising surge at switch-on
    const a = smooth(level(t)) * inrush * master(t);
    const w = 2 * Math.PI * 50 * t;
    // Magnetostriction sings at 100 Hz with odd-ordered buzz on top.
    let v = 0.5 * Math.sin(2 * w) + 0.28 * Math.sin(4 * w + 0.4) + 0.16 * Math.sin(6 * w + 1.1) + 0.08 * Math.sin(8 * w + 0.2) + 0.05 * Math.sin(12 * w);
    v += 0.25 * buzz.step(Math.sign(Math.sin(2 * w)) * 0.3 + (random() - 0.5) * 0.1);
    const value = 0.14 * a * v;
    mix.left[n] += value;
    mix.right[n] += value * 0.92;
  }
}

/** A fan spinning up: blade-pass tone, motor whine and air rush, all following the rotor speed. */
function fan(mix, random, { start, tau, rps, blades, pan, gain }, master) {
  const gains = panGains(pan);
  const air = createBandPass(300, 0.7);
  const air2 = createBandPass(900, 1.5);
  let rotor = 0;
  for (let n = seconds(start); n < mix.length; n++) {
    const t = n / SAMPLE_RATE;
    const speed = 1 - Math.exp(-(t - start) / tau);
    const hz = rps * speed;
    rotor += (2 * Math.PI * hz) / SAMPLE_RATE;
    if ((n & 63) === 0) {
      air.retune(180 + 1400 * speed);
      air2.retune(500 + 2600 * speed, 2.5);
    }
    const wobble = 1 + 0.12 * Math.sin(rotor); // a slightly unbalanced rotor
    let v = 0;
    for (let k = 1; k <= 4; k++) v += (Math.sin(k * blades * rotor) / k) * 0.35;
    v *= speed * speed;
    v += 0.05 * speed * Math.sin(24 * rotor); // motor poles
    const rush = air.step(random() * 2 - 1) * 1.2 + air2.step(random() * 2 - 1) * 0.5;
    v += rush * speed ** 1.5 * wobble;
    mix.add(n, v * gain * master(t), gains);
  }
}

/** The disk: spindle whine rising to speed, then the heads calibrating in bursts of seeks. */
function disk(mix, random, master) {
  const start = 2.5;
  const gains = panGains(0.25);
  let spindle = 0;
  for (let n = seconds(start); n < mix.length; n++) {
    const t = n / SAMPLE_RATE;
    const speed = 1 - Math.exp(-(t - start) / 3.4);
    spindle += (2 * Math.PI * 120 * speed) / SAMPLE_RATE;
    const v = 0.5 * Math.sin(8 * spindle) + 0.3 * Math.sin(16 * spindle + 0.5) + 0.2 * Math.sin(3 * spindle);
    mix.add(n, v * 0.035 * speed * master(t), gains);
  }
  for (const [from, to, count] of [[9.7, 11.6, 14], [16.4, 17.3, 8], [19.6, 20.1, 5]]) {
    for (let i = 0; i < count; i++) {
      const t = from + ((to - from) * (i + random() * 0.8)) / count;
      strike(mix, random, t, {
        partials: [[2600 + random() * 900, 0.5, 0.003], [900 + random() * 200, 0.4, 0.006]],
        noise: 0.6, noiseHz: 3500, decay: 0.003, gain: 0.09 + random() * 0.05, pan: 0.25,
      });
    }
  }
}

/** Degauss: the coil's 50 Hz field collapsing in a big buzzing thwomp, with a low thump. */
function degauss(mix, random) {
  const start = seconds(DEGAUSS);
  const shape = createLowPass(900);
  let phase = 0;
  for (let n = 0; n < seconds(2.2); n++) {
    const time = n / SAMPLE_RATE;
    const envelope = Math.min(1, time / 0.006) * Math.exp(-time / 0.42);
    const hum = Math.sin(2 * Math.PI * 50 * time);
    const rattle = Math.sign(hum) * Math.abs(hum) ** 0.3; // the shadow mask rattling hard
    const buzz = shape(rattle + (random() - 0.5) * 0.3);
    phase += (2 * Math.PI * (34 + 30 * Math.exp(-time / 0.05))) / SAMPLE_RATE;
    const thump = Math.sin(phase) * Math.exp(-time / 0.22);
    const value = 0.42 * envelope * buzz + 0.6 * thump;
    mix.add(start + n, value, [0.72, 0.66]);
  }
  strike(mix, random, DEGAUSS - 0.01, {
    partials: [[1300, 0.4, 0.015], [2700, 0.3, 0.01]], noise: 1, noiseHz: 2200, decay: 0.01, gain: 0.3, pan: -0.1,
  });
}

/** The tube's high voltage: a whine climbing as the flyback settles, crackles of static charge. */
function highVoltage(mix, random, master) {
  const start = DEGAUSS + 0.35;
  const pitch = breakpoints([[start, 6200], [start + 1.6, 9600], [start + 3, 10150], [END, 10250]]);
  const level = breakpoints([[start, 0], [start + 0.8, 0.02], [start + 2.5, 0.012], [END, 0.01]]);
  let phase = 0;
  const crackle = createHighPass(2500);
  for (let n = seconds(start); n < mix.length; n++) {
    const t = n / SAMPLE_RATE;
    phase += (2 * Math.PI * pitch(t)) / SAMPLE_RATE;
    const whine = Math.sin(phase) * level(t);
    // Static: sparse pops, thick while the charge builds, thinning out as it settles.
    const density = 0.004 * Math.exp(-(t - start) / 1.8);
    const pop = random() < density ? (random() - 0.5) * 1.6 : 0;
    const value = (whine + crackle(pop) * 0.35) * master(t);
    mix.left[n] += value;
    mix.right[n] += value;
  }
}

/** The firmware's single short beep: all well. A soft square through a small speaker. */
function postBeep(mix) {
  const start = seconds(POST_BEEP);
  const speaker = createBandPass(1300, 0.8);
  for (let n = 0; n < seconds(0.2); n++) {
    const time = n / SAMPLE_RATE;
    const envelope = Math.min(1, time / 0.004) * Math.min(1, (0.16 - time) / 0.01);
    const square = Math.sin(2 * Math.PI * 988 * time) > 0 ? 1 : -1;
    mix.add(start + n, speaker.step(square * Math.max(0, envelope)) * 0.16, [0.7, 0.7]);
  }
}

/** Renders the whole sound as two channels of floats in -1..1. Deterministic for a given seed. */
export function synthesiseStartup(seed = 0x51a7) {
  const random = createRandom(seed);
  const mix = createMix(STARTUP_SAMPLES);
  // Everything that keeps running fades out together at the end.
  const master = (t) => (t < FADE_START ? 1 : Math.max(0, Math.cos(((t - FADE_START) / (END - FADE_START)) * (Math.PI / 2))) ** 1.5);

  mainsSwitch(mix, random);
  transformerHum(mix, random, master);
  RELAYS.forEach((relay) => relayClick(mix, random, relay));
  fan(mix, random, { start: 1.26, tau: 2.6, rps: 46, blades: 7, pan: -0.45, gain: 0.12 }, master);
  fan(mix, random, { start: 3.98, tau: 3.2, rps: 38, blades: 9, pan: 0.5, gain: 0.1 }, master);
  disk(mix, random, master);
  degauss(mix, random);
  highVoltage(mix, random, master);
  postBeep(mix);

  // Master: take out sub-audible rumble, saturate gently, and set the peak.
  const { left, right } = mix;
  for (const channel of [left, right]) {
    const highPass = createHighPass(22);
    for (let n = 0; n < channel.length; n++) channel[n] = Math.tanh(highPass(channel[n]) * 1.2);
  }
  let peak = 0;
  for (let n = 0; n < mix.length; n++) peak = Math.max(peak, Math.abs(left[n]), Math.abs(right[n]));
  const gain = PEAK / peak;
  for (let n = 0; n < mix.length; n++) {
    left[n] *= gain;
    right[n] *= gain;
  }
  return { left, right };
}
