// The sidebar's second phase, from the start of chapter 1: the cached mail turns up, ASA comes
// online, and the two imaging tools move to the settings page's TOOLS box.

/**
 * Switches the sidebar to its chapter-1 phase. Safe to call more than once (a restored save
 * calls it at start, the story when the chapter begins). The name is written as text, never as
 * markup.
 */
export function enterChapterOne({ asaName = 'ASA' } = {}) {
  for (const key of ['red3o', 'impro']) {
    // The switches stay in the document, hidden; their pages are reached from the settings page's
    // TOOLS box, and the module switch lights SETTINGS while one of them is on show.
    document.querySelector(`.sidebar .tabswitch[data-mod="${key}"]`)?.classList.add('hidden');
  }
  document.getElementById('mailSwitch')?.classList.remove('hidden');
  const name = typeof asaName === 'string' && asaName.trim() ? asaName.trim() : 'ASA';
  const head = document.getElementById('asaNameHd');
  if (head) head.textContent = name;
  document.getElementById('asaOfflineOverlay')?.classList.add('hidden');
}

/** Whether the sidebar is in its chapter-1 phase. */
export function inChapterOne() {
  return !document.getElementById('mailSwitch')?.classList.contains('hidden');
}
