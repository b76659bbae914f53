// The staggered reveal: a page's boxes fade up one after another. Boxes hold their place while
// invisible, so revealing never moves anything. A page is revealed anew each time it is shown.

export const REVEAL_STEP_MS = 45;

const pending = new WeakMap();

export function revealBoxes(container, { step = REVEAL_STEP_MS } = {}) {
  for (const t of pending.get(container) ?? []) clearTimeout(t);
  const boxes = Array.from(container.querySelectorAll('.box'));
  boxes.forEach((b) => b.classList.remove('revealed'));
  // Read layout once so removing and re-adding the class restarts the animation.
  void container.offsetWidth;
  const timers = boxes.map((box, i) => setTimeout(() => box.classList.add('revealed'), i * step));
  pending.set(container, timers);
  return new Promise((resolve) => setTimeout(resolve, boxes.length * step + 250));
}

/** Hides every box of a container at once (before the page is shown again). */
export function unrevealBoxes(container) {
  for (const t of pending.get(container) ?? []) clearTimeout(t);
  pending.delete(container);
  container.querySelectorAll('.box.revealed').forEach((b) => b.classList.remove('revealed'));
}
