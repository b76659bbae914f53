// The one image loaded in VAZAZ, which is also RED3O's TARGET source. VAZAZ sets it; RED3O
// (and anything else) reads it and hears about changes. The image is whatever the loader
// produced: an HTMLImageElement, ImageBitmap, canvas, or an ImageData-like
// {width, height, data}; null while none is loaded. Beside it: what the user knows it by.
let current = null;
let info = null;
const listeners = new Set();

export function getSharedImage() {
  return current;
}

/** {name, width, height} of the shared image, or null while there is none. */
export function getSharedImageInfo() {
  return info;
}

/**
 * Replaces the shared image (null clears it) and tells every subscriber.
 * @param {*} image
 * @param {{name?: string}} [about] the file name the image came from
 */
export function setSharedImage(image, about = {}) {
  current = image || null;
  info = current ? { name: about.name || 'image', width: current.width, height: current.height } : null;
  for (const fn of [...listeners]) {
    try {
      fn(current);
    } catch (err) {
      console.error('shared image listener failed:', err);
    }
  }
}

/**
 * @param {(image: any) => void} fn called after every setSharedImage()
 * @returns {() => void} unsubscribes
 */
export function onSharedImageChange(fn) {
  listeners.add(fn);
  return () => listeners.delete(fn);
}
