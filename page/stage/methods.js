// The dither methods, in the order the DITHER (SHARED) select lists them. The stage dispatches
// through this list, the select is built from it and the tests read it, so a method is one file
// that exports its entry plus one line here.
//
// An entry: `id` (the value stored in the shared settings and put in file names), `label` (what
// the select shows) and two passes that write every output pixel in one go:
//   rgb(src, dst, width, height, levels, values)       each channel on its own, `values` the
//                                                       0–255 value of each level
//   tone(src, dst, width, height, levels, colourWords)  the luma, `colourWords` the packed opaque
//                                                       colour of each level
// Both copy pixels with alpha 0 through and keep every other pixel's alpha.

import { orderedMethod } from './ordered.js';
import { floydMethod } from './floyd.js';

export const METHODS = Object.freeze([
  orderedMethod('none', 'None', 1),
  orderedMethod('bayer2', 'Bayer 2x2', 2),
  orderedMethod('bayer4', 'Bayer 4x4', 4),
  orderedMethod('bayer8', 'Bayer 8x8', 8),
  floydMethod,
]);

const BY_ID = new Map(METHODS.map((m) => [m.id, m]));

/** The method stored under `id`, or undefined for one that is not registered. */
export function ditherMethod(id) {
  return BY_ID.get(id);
}
