// The ambience: the quiet bed of a powered console, built from native nodes so it costs the page
// thread nothing while it plays. Air from the fans (low-passed noise, breathing slowly), the
// mains hum of the supply with two harmonics, and a faint high hiss of the tube's static. The
// noise loops over a few seconds of its own buffer; the fan and the hiss read loops of different
// lengths, so the mix never repeats in a way the ear can pick up.

const FADE_IN_S = 4;

/** Starts the bed into `out`, fading in; returns { stop() }, which fades it out and ends it. */
export function startAmbienceBed(ctx, out, kit) {
  const at = ctx.currentTime;
  const bus = ctx.createGain();
  bus.gain.setValueAtTime(0, at);
  bus.gain.linearRampToValueAtTime(1, at + FADE_IN_S);
  bus.connect(out);
  const sources = [];

  const fan = ctx.createBufferSource();
  fan.buffer = kit.bedNoise;
  fan.loop = true;
  const fanLow = ctx.createBiquadFilter();
  fanLow.type = 'lowpass';
  fanLow.frequency.value = 320;
  fanLow.Q.value = 0.6;
  const fanGain = ctx.createGain();
  fanGain.gain.value = 0.34;
  fan.connect(fanLow).connect(fanGain).connect(bus);
  sources.push(fan);

  // The fans' slow breathing: ±25% on their level, one swell in about fourteen seconds.
  const breath = ctx.createOscillator();
  breath.frequency.value = 0.07;
  const breathDepth = ctx.createGain();
  breathDepth.gain.value = 0.085;
  breath.connect(breathDepth).connect(fanGain.gain);
  sources.push(breath);

  const hiss = ctx.createBufferSource();
  hiss.buffer = kit.bedNoise;
  hiss.loop = true;
  hiss.loopStart = 0.37;
  hiss.loopEnd = Math.min(kit.bedNoise.duration, 4.21);
  const hissHigh = ctx.createBiquadFilter();
  hissHigh.type = 'highpass';
  hissHigh.frequency.value = 5200;
  const hissGain = ctx.createGain();
  hissGain.gain.value = 0.018;
  hiss.connect(hissHigh).connect(hissGain).connect(bus);
  sources.push(hiss);

  for (const [hz, level] of [[50, 0.05], [100, 0.035], [150, 0.014]]) {
    const hum = ctx.createOscillator();
    hum.frequency.value = hz;
    const g = ctx.createGain();
    g.gain.value = level;
    hum.connect(g).connect(bus);
    sources.push(hum);
  }

  for (const src of sources) src.start(at);

  let stopped = false;
  return {
    stop(fadeS = 0.6) {
      if (stopped) return;
      stopped = true;
      const now = ctx.currentTime;
      bus.gain.cancelScheduledValues(now);
      bus.gain.setValueAtTime(bus.gain.value, now);
      bus.gain.linearRampToValueAtTime(0, now + fadeS);
      for (const src of sources) src.stop(now + fadeS + 0.02);
      sources[0].onended = () => bus.disconnect();
    },
  };
}

/** Several seconds of white noise for the bed (longer than the effects' buffer, so loops stay unheard). */
export function makeBedNoise(ctx, random) {
  const buffer = ctx.createBuffer(1, Math.round(ctx.sampleRate * 5.3), ctx.sampleRate);
  const data = buffer.getChannelData(0);
  for (let i = 0; i < data.length; i++) data[i] = random() * 2 - 1;
  return buffer;
}
