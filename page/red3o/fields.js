// The RED3O fields other parts of the page work with: VAZAZ's Duotone takes the COLOR / BG pair,
// the story watches the STRING field and brings it into view. They live in RED3O's markup, which
// stands before RED3O's 3D part is set up, so this works from the start and without WebGL.

const $ = (id) => document.getElementById(id);

export function initRed3oFields() {
  return {
    /** COLOR and BG colour as they are now, "#rrggbb". */
    colourPair: () => ({ color: $('color').value, bg: $('bgcolor').value }),
    /** The STRING field (the TEXT source's text), or null on a page without RED3O. */
    stringField: () => $('text'),
    /** Brings the STRING field into view: it shows with the TEXT source. */
    revealStringField() {
      const text = $('srcText');
      if (text && !text.checked) text.click();
    },
  };
}
