// The click of the page's controls, from one listener on the document rather than one per
// control: power switches, kit buttons and toggles, the custom select, sub-tabs and the deck's
// open choices.

const CLICKS = [
  '.tabswitch',
  'button.qm-btn',
  '.filebtn',
  '.subtab',
  '.qmsel-btn',
  '.qmsel-opt',
  'input[type="checkbox"]',
  'input[type="radio"]',
].join(', ');

/** Which effect a click on `target` makes, or null. */
export function clickSoundFor(target) {
  if (!(target instanceof Element)) return null;
  const line = target.closest('.sys-choice');
  // A choice already made (or locked by a later set) takes no more picks, so it makes no sound.
  if (line) return line.classList.contains('sys-choice-done') ? null : 'choice';
  return target.closest(CLICKS) ? 'click' : null;
}

export function attachUiSounds(sound, root = document) {
  // Capture: the choice is still open when we look, before its own handler closes it.
  root.addEventListener('click', (event) => {
    const name = clickSoundFor(event.target);
    if (name) sound.play(name);
  }, true);
}
