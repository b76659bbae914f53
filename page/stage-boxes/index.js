// The DITHER (SHARED) and CRT BAKE (SHARED) boxes: the method list is built from the stage's
// registry, the readouts follow the controls, and every move is written to the shared settings
// at once, so whichever tool calls the stage next sees it. `gifPalette` in the same box is
// RED3O's own palette and is read by RED3O's render job straight from its select.

import { METHODS } from '../stage/methods.js';
import { STAGE_DEFAULTS } from '../stage/stage.js';

/** Each shared control: how to read it into the settings and how its readout shows it. */
const CONTROLS = [
  { id: 'dither', read: (el) => el.value },
  { id: 'levels', read: (el) => Number(el.value), label: (v) => String(v) },
  { id: 'crtBake', read: (el) => el.checked },
  { id: 'crtAmount', read: (el) => Number(el.value), label: (v) => `${v}%` },
  { id: 'crtScan', read: (el) => Number(el.value), label: (v) => `${v}px` },
];

function fillMethods(select) {
  select.replaceChildren(...METHODS.map((m) => {
    const option = document.createElement('option');
    option.value = m.id;
    option.textContent = m.label;
    option.defaultSelected = m.id === STAGE_DEFAULTS.dither;
    return option;
  }));
}

/**
 * Connects the shared boxes to `shared` (once, at start, before the custom selects are built so
 * the method list is there to copy). Reads the controls' current values first, so the settings
 * match the page even if something set the controls before this ran.
 * @param {import('../stage/settings.js').StageSettings} shared
 * @param {Document | Element} [root=document]
 * @returns the shared settings the tools read
 */
export function initStageBoxes(shared, root = document) {
  // A page without the boxes keeps the defaults.
  if (!root.querySelector('#ditherBox')) return shared;
  for (const control of CONTROLS) {
    const el = root.querySelector(`#${control.id}`);
    if (!el) throw new Error(`shared stage boxes: #${control.id} is missing from the page`);
    if (control.id === 'dither') fillMethods(el);
    const labelEl = control.label ? root.querySelector(`#${control.id}Label`) : null;
    const update = () => {
      const value = control.read(el);
      shared[control.id] = value;
      if (labelEl) labelEl.textContent = control.label(value);
    };
    el.addEventListener('input', update);
    el.addEventListener('change', update);
    update();
  }
  return shared;
}
