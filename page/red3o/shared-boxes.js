// Wires the DITHER (SHARED) and CRT BAKE (SHARED) boxes: their readouts follow
// the controls, and every move is written to the shared settings at once, so
// whichever tool calls the stage next sees it. `gifPalette` is RED3O's own
// palette and is read by RED3O's render job straight from its select.

import { sharedStage } from '../stage/settings.js';

/** Each shared control: how to read it into the settings and how its readout shows it. */
const CONTROLS = [
  { id: 'dither', read: (el) => el.value },
  { id: 'levels', read: (el) => Number(el.value), label: (v) => String(v) },
  { id: 'crtBake', read: (el) => el.checked },
  { id: 'crtAmount', read: (el) => Number(el.value), label: (v) => `${v}%` },
  { id: 'crtScan', read: (el) => Number(el.value), label: (v) => `${v}px` },
];

/**
 * Connects the shared boxes (once, at start). Reads the controls' current
 * values first, so the settings match the page even if something set the
 * controls before this ran.
 * @param {Document | Element} [root=document]
 * @returns the shared settings the tools read
 */
export function initSharedBoxes(root = document) {
  // A page without the boxes keeps the defaults in sharedStage.
  if (!root.querySelector('#ditherBox')) return sharedStage;
  for (const control of CONTROLS) {
    const el = root.querySelector(`#${control.id}`);
    if (!el) throw new Error(`shared stage boxes: #${control.id} is missing from the page`);
    const labelEl = control.label ? root.querySelector(`#${control.id}Label`) : null;
    const update = () => {
      const value = control.read(el);
      sharedStage[control.id] = value;
      if (labelEl) labelEl.textContent = control.label(value);
    };
    el.addEventListener('input', update);
    el.addEventListener('change', update);
    update();
  }
  return sharedStage;
}
