// Sizes and pointer maths of the viewport, and the colour texts of HEX. Pure (no DOM).

/** Longest side of the working image: larger images are scaled down once, at load. */
export const WORKING_MAX_SIDE = 1920;
/** Colours HEX: CAPTURED keeps; the oldest goes when a new one would exceed it. */
export const CAPTURED_CAP = 48;

/**
 * The working size of an image: its own size when its longer side is within `maxSide`,
 * else scaled down in proportion until it is (each side at least 1 pixel).
 */
export function workingSize(width, height, maxSide = WORKING_MAX_SIDE) {
  if (!(width > 0 && height > 0)) throw new RangeError(`image size must be positive, got ${width} × ${height}`);
  const scale = Math.min(1, maxSide / Math.max(width, height));
  if (scale === 1) return { width: Math.round(width), height: Math.round(height), scale };
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)), scale };
}

/**
 * Where an image of imgW × imgH shows when it is fitted whole, centred, into a box of
 * boxW × boxH (what object-fit: contain does): {x, y, width, height} inside the box.
 */
export function containRect(boxW, boxH, imgW, imgH) {
  const scale = Math.min(boxW / imgW, boxH / imgH);
  const width = imgW * scale;
  const height = imgH * scale;
  return { x: (boxW - width) / 2, y: (boxH - height) / 2, width, height };
}

/**
 * The image pixel under a point of the box (box coordinates, CSS pixels), or null when the
 * point lies on the letterbox bars around the fitted image.
 */
export function pixelAt(boxW, boxH, imgW, imgH, px, py) {
  const r = containRect(boxW, boxH, imgW, imgH);
  const u = (px - r.x) / r.width;
  const v = (py - r.y) / r.height;
  if (!(u >= 0 && u < 1 && v >= 0 && v < 1)) return null;
  return { x: Math.min(imgW - 1, Math.floor(u * imgW)), y: Math.min(imgH - 1, Math.floor(v * imgH)) };
}

const hex2 = (v) => v.toString(16).padStart(2, '0');
/** "#RRGGBB", capitals. */
export function hexText(r, g, b) {
  return `#${hex2(r)}${hex2(g)}${hex2(b)}`.toUpperCase();
}
/** "rgb(r,g,b)", no spaces. */
export function rgbText(r, g, b) {
  return `rgb(${r},${g},${b})`;
}

/**
 * HEX: CAPTURED after capturing `hex`: newest first, no duplicates (a colour captured again
 * moves to the front), at most `cap` entries (the oldest dropped).
 * @param {string[]} list
 * @returns {string[]} a new list
 */
export function captureColour(list, hex, cap = CAPTURED_CAP) {
  return [hex, ...list.filter((h) => h !== hex)].slice(0, cap);
}
