// The module switch: brings up one module page through the loading sequence.
//
// Contract with the rest of the page:
// - showModule(key, { sequence = true }) makes the switch of `key` the only active one, plays
//   the loading sequence over the content column (unless sequence is false), then shows the page
//   of `key`, hides every other page and reveals the new page's boxes in their staggered order.
//   It resolves true once that page is up, or false if a later call took over first.
// - The last press wins: a call made while a sequence is running abandons that sequence (its
//   page never shows, its promise resolves false) and starts its own from an empty log. The page
//   that was showing stays under the load layer until the winning sequence's bar is full; then
//   the new page is laid out beneath the layer, so after any series of calls exactly one page
//   shows once the layer is gone, and it is the page of the one active switch.
// - A press on the switch that is already active (or already loading) does nothing.
// - At start the page shown by the markup (RED3O) is taken as the current one and its boxes are
//   revealed at once, beneath the gate, so whatever takes the gate away finds a finished page.
//   The boot ends with showModule('red3o', { sequence: false }), which replays the reveal as the
//   console comes up; revealPage(key) replays it on its own.
import { revealBoxes } from '../kit/reveal.js';
import { loadScript } from './load-script.js';
import { createTimeline } from '../kit/timeline.js';

let shownKey = null;
let targetKey = null;
let runToken = 0;

const pages = () => Array.from(document.querySelectorAll('#tbody > .modpage[data-mod]'));
const pageOf = (key) => pages().find((p) => p.dataset.mod === key) || null;
const switches = () => Array.from(document.querySelectorAll('.tabswitch[data-mod]'));

/** The key of the page on show now (during a sequence, still the old one). */
export function currentModule() {
  return shownKey;
}

/** The key of the active switch: the page on show, or the one being loaded. */
export function activeModule() {
  return targetKey;
}

/** Whether a loading sequence is running. */
export function isSwitching() {
  return !document.getElementById('loadLayer').classList.contains('hidden');
}

// A module withdrawn from the panel (RED3O and VAZAZ from chapter 1 on) is reached from the
// settings page's TOOLS box: while its page is on show the SETTINGS switch is lit, so the panel
// still says where the player is, and a press on it leads back to the TOOLS box.
const WITHDRAWN_HOME = 'settings';

function setActiveSwitch(key) {
  const offered = switches().some((sw) => sw.dataset.mod === key && !sw.classList.contains('hidden'));
  const lit = offered ? key : WITHDRAWN_HOME;
  for (const sw of switches()) sw.classList.toggle('active', sw.dataset.mod === lit);
}

/** Lights the switch again after the panel changed (switches withdrawn or brought back). */
export function relightSwitches() {
  if (targetKey !== null) setActiveSwitch(targetKey);
}

function showPageAlone(key) {
  // Scrolled back first, while the layout is still clean: a scroll position set after the
  // pages change would have the new page laid out there and then, inside the sequence's last
  // step, instead of with the frame that shows it.
  document.getElementById('tbody').scrollTop = 0;
  displayAlone(key);
  shownKey = key;
}

function displayAlone(key) {
  for (const page of pages()) {
    // Clearing the inline hiding (rather than writing a display) lets each page keep the
    // display its own styles give it, such as the mail page's full-height column.
    if (page.dataset.mod === key) page.style.removeProperty('display');
    else page.style.display = 'none';
  }
}

/** Replays the staggered reveal of a page's boxes; resolves when the last box has come up. */
export function revealPage(key) {
  const page = pageOf(key);
  return page ? revealBoxes(page) : Promise.resolve();
}

function resetLoadLayer() {
  const layer = document.getElementById('loadLayer');
  const log = document.getElementById('loadLog');
  const fill = document.getElementById('loadFill');
  log.replaceChildren();
  // A restarted sequence drops its bar back to empty at once instead of easing it backwards.
  fill.style.transition = 'none';
  fill.style.width = '0%';
  void fill.offsetWidth;
  fill.style.removeProperty('transition');
  layer.classList.remove('hidden');
  document.getElementById('tbody').scrollTop = 0;
  return { layer, log, fill };
}

function hideLoadLayer() {
  document.getElementById('loadLayer').classList.add('hidden');
}

async function playSequence(key, token) {
  const script = loadScript(key);
  const { log, fill } = resetLoadLayer();
  // Every step is due at its own offset from the start, so a page thread that stalls for a
  // moment neither skips a line nor stretches the sequence: lines that fell due meanwhile come
  // together.
  const timeline = createTimeline();
  for (const step of script.steps) {
    await timeline.at(step.at);
    if (token !== runToken) return false;
    log.append(`${step.line}\n`);
    fill.style.width = `${step.fill}%`;
  }
  // While the full bar holds, the new page is laid out beneath the layer with its boxes not yet
  // revealed, so the forced layout of the whole page falls inside the sequence and the page comes
  // up when the sequence ends, not that layout's length after it.
  layOutBeneath(key);
  await timeline.at(script.total);
  if (token !== runToken) return false;
  showPageAlone(key);
  hideLoadLayer();
  revealPage(key);
  return true;
}

/** Shows the page of `key` alone under the load layer, its boxes hidden until the reveal. */
function layOutBeneath(key) {
  const page = pageOf(key);
  if (!page) return;
  page.querySelectorAll('.box.revealed').forEach((b) => b.classList.remove('revealed'));
  displayAlone(key);
  void page.offsetWidth;
}

/**
 * Brings up the page of `key`. Rejects for a key that names no page. See the header for what a
 * call during a running sequence does.
 */
export function showModule(key, { sequence = true } = {}) {
  if (!pageOf(key)) return Promise.reject(new Error(`unknown module: ${key}`));
  const token = ++runToken;
  targetKey = key;
  setActiveSwitch(key);
  if (!sequence) {
    hideLoadLayer();
    showPageAlone(key);
    revealPage(key);
    return Promise.resolve(true);
  }
  return playSequence(key, token);
}

function onSwitchPress(event) {
  const sw = event.target.closest('.tabswitch[data-mod]');
  if (!sw || sw.dataset.mod === targetKey) return;
  showModule(sw.dataset.mod).catch(() => {});
}

/** Takes the markup's shown page as current, lines the switches up with it and wires them. */
export function initSwitching() {
  const initial = pages().find((p) => p.style.display !== 'none') || pages()[0];
  if (!initial) return;
  targetKey = initial.dataset.mod;
  showPageAlone(targetKey);
  setActiveSwitch(targetKey);
  revealPage(targetKey);
  document.querySelector('.sidebar')?.addEventListener('click', onSwitchPress);
}
