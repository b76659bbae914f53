// The control kit: the console's own selects and the staggered reveal of a page's boxes.
import './kit.css';
export { enhanceSelects, refreshSelect, initSelects } from './select.js';
export { revealBoxes } from './reveal.js';
