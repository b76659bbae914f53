// RED3O's scene as other parts of the page use it: the render job draws its output frames
// through renderFrame() and reads the job's inputs through getRenderSettings(). Both read
// the page's controls at the moment of the call, so a frame shows exactly what the live
// view shows at that moment, apart from the spin angle that the caller chooses.
import { readSettings, settingsOutputSize } from './controls.js';
import { stageOptions } from '../stage/settings.js';

/**
 * @type {{view: import('./view3d.js').Red3oView, controller: import('./object-controller.js').ObjectController,
 *   sharedStage: import('../stage/settings.js').StageSettings} | null}
 */
let attached = null;
let attachedResolve;
const attachedPromise = new Promise((resolve) => { attachedResolve = resolve; });

/**
 * Called once by the page when the live view and its object controller exist; `sharedStage`
 * is the shared stage settings a render reads.
 */
export function attachScene(view, controller, sharedStage) {
  attached = { view, controller, sharedStage };
  attachedResolve();
}

/**
 * Resolves once the scene exists and the object of the current source is built (HELM-11
 * is read asynchronously at start), so a render started before that waits instead of
 * drawing an empty frame. Call it again after changing the source.
 * @returns {Promise<void>}
 */
export async function whenSceneReady() {
  await attachedPromise;
  attached.controller.update(readSettings());
  await attached.controller.whenContentSettled();
  attached.controller.update(readSettings());
}

/**
 * @typedef {object} RenderSettings
 * @property {string} aspect        `aspect` value: '1x1', '4x3', '3x4', '16x9' or '9x16'
 * @property {number} basesize      240, 320 or 480: the longer side of an output frame
 * @property {number} width         output frame width in pixels (from aspect and base size)
 * @property {number} height        output frame height in pixels
 * @property {number} frames        `framecount`: 24, 36 or 48
 * @property {string} color         COLOR, "#rrggbb"
 * @property {string} bgcolor       BG colour, "#rrggbb"
 * @property {'transparent'|'solid'} bgmode
 * @property {boolean} transparent  true when BG is "Transp": background pixels have alpha 0
 * @property {'rgb'|'gray'|'duo'} palette   RED3O's palette (`gifPalette`)
 * @property {number} speed         SPIN SPEED (0.2–3); one GIF is one full turn whatever it is
 * @property {string} source        'text', 'model' or 'target'
 * @property {import('../stage/stage.js').StageOptions} stage
 *   options for the shared stage's applyStage(): the shared dither/levels/bake settings as
 *   they are now, with RED3O's palette and the COLOR / BG colour pair
 */

/**
 * The render job's inputs, read from the page's controls now.
 * @returns {RenderSettings}
 */
export function getRenderSettings() {
  if (!attached) throw new Error('RED3O scene is not ready yet');
  const s = readSettings();
  const { width, height } = settingsOutputSize(s);
  return {
    aspect: s.aspect,
    basesize: s.basesize,
    width,
    height,
    frames: s.framecount,
    color: s.color,
    bgcolor: s.bgcolor,
    bgmode: s.bgmode,
    transparent: s.bgmode === 'transparent',
    palette: s.palette,
    speed: s.speed,
    source: s.source,
    stage: stageOptions(attached.sharedStage, { palette: s.palette, color: s.color, bg: s.bgcolor }),
  };
}

/**
 * Renders one output frame off-screen: the current object, posed and shaded as the page
 * sets it, turned to spin angle `angle` about the vertical axis, cropped exactly as the
 * viewport's crop guide marks it for `width` / `height`. With BG "Transp" the background's
 * pixels have alpha 0; with "Solid" every pixel is opaque. The live view is not disturbed.
 * Synchronous: the page thread is held for the whole frame (render/page-turns.js shares it out).
 * @param {{width: number, height: number, angle?: number, background?: 'transparent'}} frame
 *   width, height: output size in pixels (use getRenderSettings().width/height);
 *   angle: spin in radians, 0 = the pose the TRANSFORM box sets; a loop of N frames uses
 *   angle = 2π · i / N; background: 'transparent' draws without the BG whatever its mode
 *   (the render job lays a solid BG under the frame itself, so the background stays flat).
 * @returns {ImageData} width × height, straight alpha
 */
export function renderFrame({ width, height, angle = 0, background }) {
  if (!attached) throw new Error('RED3O scene is not ready yet');
  if (!Number.isInteger(width) || !Number.isInteger(height) || width < 1 || height < 1) {
    throw new RangeError(`renderFrame: width and height must be positive whole numbers, got ${width} × ${height}`);
  }
  const { view, controller } = attached;
  const s = readSettings();
  controller.update(s);
  const liveSpin = view.rig.spin;
  view.rig.setSpin(angle);
  view.setBackground(background ?? s.bgmode, s.bgcolor);
  try {
    const data = view.renderOffscreen(width, height, s.lowres);
    return new ImageData(data, width, height);
  } finally {
    view.rig.setSpin(liveSpin);
  }
}
