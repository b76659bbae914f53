// The shared stage settings. main.js makes one set and hands it to the DITHER (SHARED) and
// CRT BAKE (SHARED) boxes, which write it as their controls move, and to RED3O's render job and
// VAZAZ's DITHER view, which read it at the moment they call the stage, so a change on one page
// shows in the other tool's next result. The palette is not in here: each tool keeps its own
// (`gifPalette`, `dPalette`).

import { STAGE_DEFAULTS } from './stage.js';

/**
 * @typedef {{dither: string, levels: number, crtBake: boolean, crtAmount: number, crtScan: number}} StageSettings
 *   the method, LEVELS, and the bake with its intensity (percent) and scanline pitch (px)
 */

/** @returns {StageSettings} a set at the page's defaults */
export function createStageSettings() {
  return {
    dither: STAGE_DEFAULTS.dither,
    levels: STAGE_DEFAULTS.levels,
    crtBake: STAGE_DEFAULTS.crtBake,
    crtAmount: STAGE_DEFAULTS.crtAmount,
    crtScan: STAGE_DEFAULTS.crtScan,
  };
}

/**
 * Stage options for one call: the shared settings as they are now, plus the
 * caller's own palette and duotone colours.
 * @param {StageSettings} shared
 * @param {{palette: 'rgb'|'gray'|'duo', color: string, bg: string}} own
 * @returns {import('./stage.js').StageOptions}
 */
export function stageOptions(shared, own) {
  return { ...shared, palette: own.palette, color: own.color, bg: own.bg };
}
