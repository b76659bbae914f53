// Element boxes and pointer positions under a CSS zoom. The console's units carry a zoom, and
// engines disagree on how they give a box beneath one: Chromium's getBoundingClientRect is in
// viewport pixels, WebKit's is the viewport box divided by the element's zoom (its origin too).
// Pointer events' clientX/Y and elementFromPoint are viewport pixels in both. Which reading this
// engine gives is measured once, on a zoomed element of known size, so neither engine is named.
// The maths below is pure; the DOM is read only by the functions at the end.

/** Readings of getBoundingClientRect: viewport pixels, or divided by the element's zoom. */
export const VIEWPORT = 'viewport';
export const OWN = 'own';

/**
 * Which reading a measured box shows: `measured` is the width getBoundingClientRect gave an
 * element laid out `layout` CSS pixels wide under a zoom of `zoom` (not 1).
 */
export function readingOf(measured, layout, zoom) {
  return Math.abs(measured - layout * zoom) < Math.abs(measured - layout) ? VIEWPORT : OWN;
}

/** A box as getBoundingClientRect gave it in `reading`, for an element under `zoom`, in viewport pixels. */
export function viewportRectOf(rect, zoom, reading) {
  const k = reading === OWN ? zoom : 1;
  const left = rect.left * k, top = rect.top * k, width = rect.width * k, height = rect.height * k;
  return { left, top, width, height, x: left, y: top, right: left + width, bottom: top + height };
}

/**
 * A viewport point (a pointer event's clientX/Y) in the own CSS pixels of an element under
 * `zoom` whose box is `viewportRect`: {x, y} from its top-left corner, and its own size.
 */
export function ownPointOf(clientX, clientY, viewportRect, zoom) {
  return {
    x: (clientX - viewportRect.left) / zoom,
    y: (clientY - viewportRect.top) / zoom,
    width: viewportRect.width / zoom,
    height: viewportRect.height / zoom,
  };
}

/** The product of the CSS zooms from the root down to `el`. */
export function zoomOf(el) {
  if (typeof el.currentCSSZoom === 'number' && el.currentCSSZoom > 0) return el.currentCSSZoom;
  let z = 1;
  for (let n = el; n && n.nodeType === 1; n = n.parentElement) z *= parseFloat(getComputedStyle(n).zoom) || 1;
  return z;
}

let reading = null;
/** This engine's reading of getBoundingClientRect under a zoom, measured on first use. */
export function boxReading() {
  if (reading) return reading;
  const probe = document.createElement('div');
  probe.style.cssText = 'position:fixed;left:0;top:0;width:100px;height:10px;zoom:2;visibility:hidden;pointer-events:none';
  document.documentElement.append(probe);
  reading = readingOf(probe.getBoundingClientRect().width, 100, 2);
  probe.remove();
  return reading;
}

/** `el`'s border box in viewport pixels, whatever the engine's reading. */
export function viewportRect(el) {
  return viewportRectOf(el.getBoundingClientRect(), zoomOf(el), boxReading());
}

/** Where a pointer event (or any {clientX, clientY}) lies in `el`'s own CSS pixels, with `el`'s own size. */
export function pointerInElement(el, { clientX, clientY }) {
  return ownPointOf(clientX, clientY, viewportRect(el), zoomOf(el));
}
