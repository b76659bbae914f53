// The gate over the CRT. Only the start command typed at the DIVURA deck takes it away (that
// keystroke is the gesture that lets the start-up sound play); a click on it just hands the
// keyboard to the deck, where the command is to be typed.

const gate = () => document.getElementById('gateLayer');

export function hideGate() {
  gate()?.classList.add('hidden');
}

export function showGate() {
  gate()?.classList.remove('hidden');
}

export function isGateShown() {
  const el = gate();
  return Boolean(el) && !el.classList.contains('hidden');
}

/** focusDeck: hands the keyboard to the deck. */
export function initGate({ focusDeck }) {
  gate()?.addEventListener('click', () => {
    // After the click has finished its way through the document, so that no handler that
    // takes focus from the deck on an outside click undoes it.
    setTimeout(focusDeck, 0);
  });
}
