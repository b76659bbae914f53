// The fetch logo is a fixed grid of columns: only its font size changes, never its layout or
// line height, so the glyph cell keeps its aspect and the logo is never squashed.

/** Never larger than the output's own text. */
const FETCH_LOGO_MAX_PX = 9;
const PROBE_PX = 10;

export function fitFetchLogo(pre, outEl) {
  const avail = outEl.clientWidth;
  if (!avail) return;
  pre.style.fontSize = `${PROBE_PX}px`;
  const natural = pre.scrollWidth;
  if (!natural) return;
  // Rounded down to a hundredth so subpixel rounding can never push the last column over.
  const size = Math.min(FETCH_LOGO_MAX_PX, Math.floor((PROBE_PX * avail / natural) * 100) / 100);
  pre.style.fontSize = `${size}px`;
}
