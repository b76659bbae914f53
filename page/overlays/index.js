// The window-level overlays: the gate over the CRT, the page's own context menu and the drag
// strip.
import './gate.css';
import './context-menu.css';
import './drag-strip.css';
import { initGate, hideGate, showGate, isGateShown } from './gate.js';
import { initContextMenu, openMenu, closeMenu, isMenuOpen } from './context-menu.js';
import { initDragStrip, syncDragStrip, requestFullscreen } from './drag-strip.js';

// Answers false until the menu exists, so the deck can be handed it before the overlays start.
export { isMenuOpen };
export { isGateShown };

/**
 * deck: the deck's API; the gate's click and the menu's FOCUS DIVURA give it the keys.
 * Returns the overlays' operations.
 */
export function initOverlays({ deck }) {
  initGate({ focusDeck: deck.focus });
  initContextMenu({ deck });
  initDragStrip();
  return { hideGate, showGate, isGateShown, openMenu, closeMenu, isMenuOpen, syncDragStrip, requestFullscreen };
}
