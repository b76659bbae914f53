import './kit.css';
export { enhanceSelects, refreshSelect, closeSelect, initSelects } from './select.js';
export { revealBoxes, unrevealBoxes, REVEAL_STEP_MS } from './reveal.js';
