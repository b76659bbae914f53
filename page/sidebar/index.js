// The sidebar subsystem: clock, power switches with the module switch, the chapter-1 phase.
// Its operations are also on window.QUILL.sidebar for the boot, the story and the settings page.
import './layout.css';
import './sidebar.css';
import './load-layer.css';
import { startClock } from './clock.js';
import { initSwitching, showModule, revealPage, currentModule, activeModule, isSwitching } from './switching.js';
import { enterChapterOne, inChapterOne } from './chapter-one.js';

export { showModule, revealPage, enterChapterOne };

export function initSidebar() {
  const clock = document.getElementById('clock');
  if (clock) startClock(clock);
  initSwitching();
  const QUILL = (window.QUILL = window.QUILL || {});
  QUILL.sidebar = { showModule, revealPage, currentModule, activeModule, isSwitching, enterChapterOne, inChapterOne };
}
