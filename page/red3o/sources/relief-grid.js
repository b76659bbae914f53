// TARGET's reconstruction arithmetic: an image, sampled on a grid of "returns", becomes a
// height field, as a scanner would see it. Pure: RGBA bytes in, typed arrays out.
//   RETURN GRID — returns along the image's longer side (the other side in proportion);
//   RELIEF      — peak height, in percent of the grid's longer side × 0.3;
//   NOISE FLOOR — returns whose brightness is below this percentage are dropped as noise:
//                 they sit on the base plane and draw no point.

/** Grid of returns for an image, at least 2 × 2. */
export function gridDims(imageWidth, imageHeight, grid) {
  if (!(imageWidth > 0 && imageHeight > 0)) throw new RangeError(`image size must be positive, got ${imageWidth} × ${imageHeight}`);
  const long = Math.max(2, Math.round(grid));
  return imageWidth >= imageHeight
    ? { cols: long, rows: Math.max(2, Math.round((long * imageHeight) / imageWidth)) }
    : { cols: Math.max(2, Math.round((long * imageWidth) / imageHeight)), rows: long };
}

/**
 * @param {Uint8Array|Uint8ClampedArray} rgba  the image already sampled to cols × rows, top-down
 * @param {{cols: number, rows: number, relief: number, floor: number}} o
 * @returns {{heights: Float32Array, kept: Uint8Array, colours: Float32Array, peak: number}}
 *   heights in grid units (one unit between neighbouring returns), row-major from the top;
 *   colours linear 0–1 RGB per return
 */
export function reliefField(rgba, { cols, rows, relief, floor }) {
  const n = cols * rows;
  if (rgba.length !== n * 4) throw new RangeError(`expected ${n * 4} bytes for ${cols} × ${rows}, got ${rgba.length}`);
  const peak = (relief / 100) * 0.3 * Math.max(cols, rows);
  const threshold = floor / 100;
  const heights = new Float32Array(n);
  const kept = new Uint8Array(n);
  const colours = new Float32Array(n * 3);
  for (let i = 0; i < n; i++) {
    const r = rgba[i * 4], g = rgba[i * 4 + 1], b = rgba[i * 4 + 2], a = rgba[i * 4 + 3] / 255;
    // A transparent pixel returns nothing, whatever colour it stores.
    const luma = ((0.2126 * r + 0.7152 * g + 0.0722 * b) / 255) * a;
    colours[i * 3] = r / 255; colours[i * 3 + 1] = g / 255; colours[i * 3 + 2] = b / 255;
    if (a > 0 && luma >= threshold && !(threshold > 0 && luma === 0)) {
      kept[i] = 1;
      heights[i] = luma * peak;
    }
  }
  return { heights, kept, colours, peak };
}
