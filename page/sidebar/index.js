// The sidebar subsystem: clock, power switches with the module switch, the chapter-1 phase.
import './layout.css';
import './sidebar.css';
import './load-layer.css';
import { startClock } from './clock.js';
import { initSwitching, showModule, revealPage, currentModule, activeModule, isSwitching, relightSwitches } from './switching.js';
import { enterChapterOne as setChapterOnePanel, inChapterOne } from './chapter-one.js';

/** The chapter-1 phase; the page on show keeps a lit switch when its own is withdrawn. */
function enterChapterOne(options) {
  setChapterOnePanel(options);
  relightSwitches();
}

/** Starts the clock and the module switch; returns the sidebar's API. */
export function initSidebar() {
  const clock = document.getElementById('clock');
  if (clock) startClock(clock);
  initSwitching();
  return { showModule, revealPage, currentModule, activeModule, isSwitching, enterChapterOne, inChapterOne };
}
