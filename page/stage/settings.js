// The one set of shared stage settings. The DITHER (SHARED) and CRT BAKE (SHARED)
// boxes write it as their controls move; RED3O's render job and VAZAZ's DITHER
// view read it at the moment they call the stage, so a change on one page
// shows in the other tool's next result. The palette is not in here: each tool
// keeps its own (`gifPalette`, `dPalette`).

import { STAGE_DEFAULTS } from './stage.js';

/** Current values of `dither`, `levels`, `crtBake`, `crtAmount` (percent) and `crtScan` (px). */
export const sharedStage = {
  dither: STAGE_DEFAULTS.dither,
  levels: STAGE_DEFAULTS.levels,
  crtBake: STAGE_DEFAULTS.crtBake,
  crtAmount: STAGE_DEFAULTS.crtAmount,
  crtScan: STAGE_DEFAULTS.crtScan,
};

/**
 * Stage options for one call: the shared settings as they are now, plus the
 * caller's own palette and duotone colours.
 * @param {{palette: 'rgb'|'gray'|'duo', color: string, bg: string}} own
 * @returns {import('./stage.js').StageOptions}
 */
export function stageOptions(own) {
  return { ...sharedStage, palette: own.palette, color: own.color, bg: own.bg };
}
