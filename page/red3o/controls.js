// Reads the RED3O page's controls into one plain settings object. The page's controls are
// the only store of these values: every reader (live view, render job, sources) asks here
// at the moment it needs them, so nothing can drift out of step with what the user sees.
import { outputSize, sanitizeOutput } from './output-size.js';

const $ = (id) => document.getElementById(id);
const num = (id) => Number($(id).value);
const checked = (id) => $(id).checked;

/**
 * @typedef {object} Red3oSettings
 * @property {'text'|'model'|'target'} source
 * @property {string} text  @property {string} font
 * @property {'none'|'helm'|'knot'|'ico'} demoModel  @property {boolean} overrideMat
 * @property {number} tgGrid  @property {number} tgRelief  @property {number} tgFloor  percent
 * @property {'solid'|'wire'|'points'} tgStyle  @property {boolean} tgSrcColor
 * @property {'matte'|'metal'|'glass'|'plastic'|'neon'} material
 * @property {string} color  "#rrggbb"  @property {'transparent'|'solid'} bgmode  @property {string} bgcolor
 * @property {number} depth  @property {number} scale
 * @property {number} rotX  @property {number} rotY  @property {number} rotZ  degrees
 * @property {number} posX  @property {number} posY  @property {number} posZ
 * @property {boolean} flatShade  @property {boolean} lowres  @property {number} speed
 * @property {string} aspect  @property {number} basesize  @property {number} framecount
 * @property {'rgb'|'gray'|'duo'} palette  RED3O's own palette choice (`gifPalette`)
 */

/**
 * The OUTPUT selects' values, each one outside its list put back to its default on the
 * control too, so the box shows what a render will use.
 */
function readOutput() {
  const raw = { aspect: $('aspect').value, basesize: $('basesize').value, framecount: $('framecount').value };
  const clean = sanitizeOutput(raw);
  for (const id of Object.keys(clean)) {
    if (raw[id] === String(clean[id])) continue;
    const el = $(id);
    el.value = String(clean[id]);
    // The custom select redraws on change; nothing else listens for a value it already holds.
    el.dispatchEvent(new Event('change', { bubbles: true }));
  }
  return clean;
}

/** @returns {Red3oSettings} */
export function readSettings() {
  const src = document.querySelector('input[name="src"]:checked');
  const output = readOutput();
  return {
    source: src ? src.value : 'model',
    text: $('text').value,
    font: $('font').value,
    demoModel: $('demoModel').value,
    overrideMat: checked('overrideMat'),
    tgGrid: num('tgGrid'),
    tgRelief: num('tgRelief'),
    tgFloor: num('tgFloor'),
    tgStyle: $('tgStyle').value,
    tgSrcColor: checked('tgSrcColor'),
    material: $('material').value,
    color: $('color').value,
    bgmode: $('bgmode').value,
    bgcolor: $('bgcolor').value,
    depth: num('depth'),
    scale: num('scale'),
    rotX: num('rotX'), rotY: num('rotY'), rotZ: num('rotZ'),
    posX: num('posX'), posY: num('posY'), posZ: num('posZ'),
    flatShade: checked('flatShade'),
    lowres: checked('lowres'),
    speed: num('speed'),
    aspect: output.aspect,
    basesize: output.basesize,
    framecount: output.framecount,
    palette: $('gifPalette') ? $('gifPalette').value : 'duo',
  };
}

/** Output frame size of the settings' aspect and base size. */
export function settingsOutputSize(s) {
  return outputSize(s.aspect, s.basesize);
}
