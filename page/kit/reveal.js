// The staggered reveal: a page's boxes fade up one after another. Boxes hold their place while
// invisible, so revealing never moves anything. A page is revealed anew each time it is shown.

const REVEAL_STEP_MS = 45;

// container → the running reveal's cancel function
const running = new WeakMap();

function cancel(container) {
  running.get(container)?.();
  running.delete(container);
}

/**
 * Reveals the boxes under `container` one after another. Resolves once every box has finished
 * fading in, or at once when a later reveal of the same container cuts it short.
 */
export function revealBoxes(container, { step = REVEAL_STEP_MS } = {}) {
  cancel(container);
  const boxes = Array.from(container.querySelectorAll('.box'));
  boxes.forEach((b) => b.classList.remove('revealed'));
  // Read layout once so removing and re-adding the class restarts the animation.
  void container.offsetWidth;
  const timers = [];
  let stop;
  const cancelled = new Promise((resolve) => { stop = resolve; });
  const shown = boxes.map((box, i) => new Promise((resolve) => {
    timers.push(setTimeout(() => {
      box.classList.add('revealed');
      Promise.all(box.getAnimations().map((a) => a.finished)).then(resolve, resolve);
    }, i * step));
  }));
  running.set(container, () => { timers.forEach(clearTimeout); stop(); });
  return Promise.race([Promise.all(shown), cancelled]).then(() => {
    if (running.get(container)) running.delete(container);
  });
}
