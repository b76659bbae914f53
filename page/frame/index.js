import './frame.css';

/** Plays the CRT's power-up degauss once; calling it again restarts it. */
export function playDegauss() {
  const crt = document.getElementById('terminal');
  crt.classList.remove('degauss');
  void crt.offsetWidth;
  crt.classList.add('degauss');
  crt.addEventListener('animationend', () => crt.classList.remove('degauss'), { once: true });
}
