// The glass level a run starts at. Where the web view draws without a GPU the full glass costs a
// third of a second more before the first frame and a few seconds of slow frames until the
// governor steps down, so the page starts lower there; and each machine starts where its last run
// settled. The page's storage keeps the settled level per way of drawing, as JSON:
//   {"software":3,"gpu":0}
// so a laptop that is sometimes run over a remote desktop keeps both.
export const GLASS_KEY = 'quillmor.glass.v1';

/**
 * Where nothing is stored: MINIMAL without a GPU, else FULL. Drawn in software, LOW's screen
 * filter and text glow are paid again on every large repaint: a module switch's worst frames at
 * LOW are far longer than at MINIMAL, which costs no more than the page with no effects at all,
 * and a frame-rate median does not see such bursts, so the governor would not leave LOW.
 */
export const DEFAULT_START = Object.freeze({ software: 3, gpu: 0, browser: 0 });

/** How the page is drawn: "software" / "gpu" as the desktop host says, "browser" elsewhere. */
export function drawingMode(host) {
  const said = host && host.compositing;
  return said === 'software' || said === 'gpu' ? said : 'browser';
}

function parse(text) {
  try {
    const stored = JSON.parse(text);
    return stored && typeof stored === 'object' && !Array.isArray(stored) ? stored : {};
  } catch {
    return {};
  }
}

/** The level to start at, from the stored text (null, damaged or from another build alike). */
export function startingGlassLevel(text, mode, levels) {
  const stored = typeof text === 'string' ? parse(text)[mode] : undefined;
  if (Number.isInteger(stored) && stored >= 0 && stored < levels) return stored;
  return Math.min(levels - 1, DEFAULT_START[mode] ?? 0);
}

/** The stored text with `level` kept for `mode` and the other modes' levels left as they were. */
export function withSettledLevel(text, mode, level) {
  const stored = typeof text === 'string' ? parse(text) : {};
  return JSON.stringify({ ...stored, [mode]: level });
}
