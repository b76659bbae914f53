// How the render job shares the page thread with the page. It draws output frames one after
// another for a slice of time, then lets the page draw a frame and run what is queued (key
// presses, the workers' answers) before the next slice. WebKit repaints the live view's canvas
// after any WebGL draw on its context, an output frame's into its own target too; where it paints
// on the page thread (WebKitGTK drawing in software) that repaint costs more than an output frame,
// so it is paid once a slice, never once an output frame. The slice is a length of time,
// not a number of frames: the page goes undrawn no longer than that on any machine.
// No DOM here: the clock and the two ways of yielding come in as functions.

/** The longest the job holds the page thread at a time, between two of the page's frames. */
export const SLICE_MS = 48;

/**
 * @param {object} deps
 * @param {() => number} deps.now the page's clock, in ms
 * @param {() => Promise<void>} deps.nextFrame resolves once the page has drawn its next frame
 *   and run the tasks queued meanwhile
 * @param {() => Promise<void>} deps.nextTask resolves in a later task, after what is queued now
 * @param {() => boolean} deps.drawing false while the page draws no frames (a hidden window)
 * @param {number} [deps.sliceMs]
 * @returns {() => Promise<void>} the job's yield, called after each output frame
 */
export function pageTurns({ now, nextFrame, nextTask, drawing, sliceMs = SLICE_MS }) {
  let sliceStart = now();
  let frameStart = sliceStart;
  return async function yieldToPage() {
    const t = now();
    // The next output frame is taken to cost what the last one did: a slice ends before it would
    // run over.
    const frameMs = t - frameStart;
    if (t - sliceStart + frameMs <= sliceMs) {
      frameStart = t;
      return;
    }
    // Animation frames stop while the window is hidden, and a render must still finish.
    await (drawing() ? nextFrame() : nextTask());
    sliceStart = frameStart = now();
  };
}
