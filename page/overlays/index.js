// The window-level overlays: the gate over the CRT, the page's own context menu and the drag
// strip. Their operations are also on window.QUILL.overlays for the deck, the boot and tests.
import './gate.css';
import './context-menu.css';
import './drag-strip.css';
import { initGate, hideGate, showGate, isGateShown } from './gate.js';
import { initContextMenu, openMenu, closeMenu, isMenuOpen } from './context-menu.js';
import { initDragStrip, syncDragStrip, requestFullscreen } from './drag-strip.js';

export { hideGate, showGate };

export function initOverlays() {
  initGate();
  initContextMenu();
  initDragStrip();
  const QUILL = (window.QUILL = window.QUILL || {});
  QUILL.overlays = { hideGate, showGate, isGateShown, openMenu, closeMenu, isMenuOpen, syncDragStrip, requestFullscreen };
}
