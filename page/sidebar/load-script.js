// The loading sequence's script: what the load layer prints and how far its bar has got at each
// step. Pure data, no DOM, so its pacing can be checked on its own.

/** One step of the bar; the fill eases to its new width over this long. */
export const STEP_MS = 150;
/** After the bar is full it holds briefly, so the full bar is seen before the page swaps in. */
const HOLD_MS = 120;

export const MODULE_LABELS = Object.freeze({
  red3o: 'RED3O',
  impro: 'VAZAZ',
  settings: 'SETTINGS',
  mail: 'MAIL',
});

const MODULE_WORK = Object.freeze({
  red3o: ['load geometry kernel', 'link gif encoder'],
  impro: ['load dither stage', 'link shared image'],
  settings: ['read sys config', 'link audio levels'],
  mail: ['open mail cache (read-only)', 'index cached correspondence'],
});

function padDots(text, width = 30) {
  return text.length >= width ? `${text} ` : `${text} ${'.'.repeat(width - text.length - 1)} `;
}

/**
 * The sequence for one module: each step prints one line and widens the bar. Throws on a key that
 * names no module, since a switch for it would show nothing.
 */
export function loadScript(key) {
  const label = Object.hasOwn(MODULE_LABELS, key) ? MODULE_LABELS[key] : undefined;
  if (!label) throw new Error(`unknown module: ${key}`);
  const [work1, work2] = MODULE_WORK[key];
  const lines = [
    `> ${padDots(`power rail → ${label}`)}ON`,
    `> mount /opt/ostraven/mod/${key}`,
    `> ${padDots(work1)}OK`,
    `> ${padDots(work2)}OK`,
    `> ${label} ready`,
  ];
  const steps = lines.map((line, i) => ({
    at: i * STEP_MS,
    line,
    fill: Math.round(((i + 1) / lines.length) * 100),
  }));
  const total = steps.at(-1).at + STEP_MS + HOLD_MS;
  return { label, lines, steps, total };
}
