import './frame.css';

export { startFlicker } from './flicker.js';
export { startGlassGovernor, glassLevel, onGlassChange, setGlassLevel, GLASS_LEVELS } from './glass.js';
export { drawingMode } from './glass-start.js';

/** Plays the CRT's power-up degauss once; calling it again restarts it. */
export function playDegauss() {
  const crt = document.getElementById('terminal');
  crt.classList.remove('degauss');
  void crt.offsetWidth;
  crt.classList.add('degauss');
  // animationend bubbles: the end of any animation inside the CRT (a box's reveal) is not ours.
  const done = (e) => {
    if (e.target !== crt || (e.animationName !== 'degauss' && e.animationName !== 'degauss-shiver')) return;
    crt.removeEventListener('animationend', done);
    crt.classList.remove('degauss');
  };
  crt.addEventListener('animationend', done);
}
