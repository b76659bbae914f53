// The render job's steps as named measures in the page's performance timeline, so that where a
// job's time goes can be read in any engine (bench/gif/bench-render.mjs prints them).

/** The job's own names in the page's performance timeline. */
export const JOB_MEASURES = ['red3o-render-wait', 'red3o-render-frame', 'red3o-render-draw', 'red3o-render-readback',
  'red3o-render-resample', 'red3o-render-hand-off', 'red3o-render-yield', 'red3o-render-tail', 'red3o-render-show',
  'red3o-encode-frame', 'red3o-encode-trip'];

/** Adds `name` from `start` to now to the page's timeline; returns now. */
export function measure(name, start, end = performance.now()) {
  performance.measure(name, { start, end });
  return end;
}
