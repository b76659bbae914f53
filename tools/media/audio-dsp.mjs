// Building blocks for synthesising sound in plain arrays: filters, envelopes, panning.
// Everything works on Float64Array channels at one sample rate and is deterministic.

export const SAMPLE_RATE = 44100;

/** RBJ biquad band-pass (constant peak gain); retune() may be called while running. */
export function createBandPass(centreHz, q) {
  let b0, b2, a1, a2;
  let x1 = 0;
  let x2 = 0;
  let y1 = 0;
  let y2 = 0;
  const retune = (hz, quality = q) => {
    const w = (2 * Math.PI * Math.min(hz, SAMPLE_RATE * 0.45)) / SAMPLE_RATE;
    const alpha = Math.sin(w) / (2 * quality);
    const a0 = 1 + alpha;
    b0 = alpha / a0;
    b2 = -alpha / a0;
    a1 = (-2 * Math.cos(w)) / a0;
    a2 = (1 - alpha) / a0;
  };
  retune(centreHz);
  const step = (x) => {
    const y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  };
  return { step, retune };
}

/** One-pole low-pass (cutoff in Hz). */
export function createLowPass(cutoffHz) {
  const k = 1 - Math.exp((-2 * Math.PI * cutoffHz) / SAMPLE_RATE);
  let y = 0;
  return (x) => (y += k * (x - y));
}

/** One-pole high-pass, for taking out rumble and offset. */
export function createHighPass(cutoffHz) {
  const low = createLowPass(cutoffHz);
  return (x) => x - low(x);
}

/** Equal-power pan: -1 left … 1 right → [gainLeft, gainRight]. */
export function panGains(pan) {
  const angle = ((pan + 1) * Math.PI) / 4;
  return [Math.cos(angle), Math.sin(angle)];
}

/** Linear interpolation through [time, value] breakpoints (times ascending). */
export function breakpoints(points) {
  return (t) => {
    if (t <= points[0][0]) return points[0][1];
    for (let i = 1; i < points.length; i++) {
      const [t1, v1] = points[i];
      if (t <= t1) {
        const [t0, v0] = points[i - 1];
        return v0 + ((v1 - v0) * (t - t0)) / (t1 - t0);
      }
    }
    return points[points.length - 1][1];
  };
}

/** A stereo buffer that voices add into, with bounds-checked placement. */
export function createMix(length) {
  const left = new Float64Array(length);
  const right = new Float64Array(length);
  return {
    left,
    right,
    length,
    /** Adds mono sample `value` at index i with the given pan gains. */
    add(i, value, gains) {
      if (i < 0 || i >= length) return;
      left[i] += value * gains[0];
      right[i] += value * gains[1];
    },
  };
}
