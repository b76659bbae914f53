// What a render job shows and names: frame timing, the download's file name and
// the readout's lines. Pure: no DOM.

/** Browsers slow any delay below 2/100 s down to 1/10 s, so no frame is shorter. */
export const MIN_DELAY_CS = 2;

/**
 * Frame delay in hundredths of a second: the GIF shows one full turn in the
 * time the live view takes for one at the same SPIN SPEED.
 * @param {number} frames
 * @param {number} turnSeconds duration of one turn in the live view
 */
export function frameDelayCs(frames, turnSeconds) {
  const seconds = Number.isFinite(turnSeconds) && turnSeconds > 0 ? turnSeconds : 6;
  return Math.max(MIN_DELAY_CS, Math.round((seconds * 100) / frames));
}

/** Spin angle of frame `index` of `frames`: evenly over one turn, so the last frame leads back into the first. */
export function frameAngle(index, frames) {
  return (2 * Math.PI * index) / frames;
}

/** e.g. "quillmor-red3o-480x480-24f.gif" */
export function gifFileName({ width, height, frames }) {
  return `quillmor-red3o-${width}x${height}-${frames}f.gif`;
}

/** "812 B", "169.3 KB", "2.41 MB" */
export function formatBytes(bytes) {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(2)} MB`;
}

/** The `gifReadout` line for each step of a job. */
export const READOUT = Object.freeze({
  idle: () => 'IDLE',
  waiting: () => 'WAITING FOR SCENE…',
  rendering: (done, total, { width, height }) => `RENDERING ${done}/${total} · ${width}×${height}`,
  encoding: (done, total) => `ENCODING ${done}/${total}`,
  done: (bytes, { width, height, frames }) => `DONE · ${width}×${height} · ${frames} FR · ${formatBytes(bytes)}`,
  stopped: () => 'STOPPED',
  error: (message) => `ERROR: ${String(message).toUpperCase()}`,
});
