// Where a context menu goes: at the pointer, flipped to the pointer's other side where it would
// cross the viewport's right or bottom edge, and never outside the viewport. Pure arithmetic.

export function placeMenu({ x, y, width, height, viewportWidth, viewportHeight, margin = 4 }) {
  let left = x;
  let top = y;
  if (left + width > viewportWidth - margin) left = x - width;
  if (top + height > viewportHeight - margin) top = y - height;
  // A menu taller or wider than the viewport keeps its start in view.
  left = Math.max(margin, Math.min(left, viewportWidth - width - margin));
  top = Math.max(margin, Math.min(top, viewportHeight - height - margin));
  return { left, top };
}
