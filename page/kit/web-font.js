// The web font's stylesheet is loaded without holding up the page (the build asks for it under
// a media query that does not apply); once it has arrived it is applied to the screen, and the
// text changes from the fallback face as the font's swap rule says. Without a network it never
// arrives and the fallback stays.

/** Applies the web font's stylesheet as soon as it has loaded (at once if it already has). */
export function useWebFont(doc = document) {
  const link = doc.querySelector('link[data-web-font]');
  if (!link) return;
  const apply = () => { link.media = 'all'; };
  if (link.sheet) apply();
  else link.addEventListener('load', apply, { once: true });
}
