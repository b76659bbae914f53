// The start-up sound plays once, on the plain media element, and is never waited for: a sound
// that cannot load or play (no data, no codec, a refused play) leaves the boot to go on.

/** volume: 0 to 1 */
export function playStartupSound(volume) {
  const el = document.getElementById('sfxStartup');
  // At level 0 the sound is not started at all, rather than played silently.
  if (!el || !(volume > 0)) return;
  try {
    el.volume = Math.min(1, Math.max(0, Number.isFinite(volume) ? volume : 0));
    el.currentTime = 0;
    const playing = el.play();
    if (playing && typeof playing.catch === 'function') playing.catch(() => {});
  } catch { /* nothing to play */ }
}
