// The one image loaded in VAZAZ, which is also RED3O's TARGET source. main.js makes it and hands
// it to both: VAZAZ sets it; RED3O reads it and hears about changes. The image is whatever the
// loader produced: an HTMLImageElement, ImageBitmap, canvas, or an ImageData-like
// {width, height, data}; null while none is loaded. Beside it: what the user knows it by.

/**
 * @typedef {object} SharedImage
 * @property {() => any} getSharedImage
 * @property {() => {name: string, width: number, height: number} | null} getSharedImageInfo
 *   what the user knows the image by, or null while there is none
 * @property {(image: any, about?: {name?: string}) => void} setSharedImage
 *   replaces the image (null clears it) and tells every subscriber
 * @property {(fn: (image: any) => void) => () => void} onSharedImageChange
 *   `fn` is called after every setSharedImage(); the result unsubscribes
 */

/** @returns {SharedImage} */
export function createSharedImage() {
  let current = null;
  let info = null;
  const listeners = new Set();
  return {
    getSharedImage: () => current,
    getSharedImageInfo: () => info,
    setSharedImage(image, about = {}) {
      current = image || null;
      info = current ? { name: about.name || 'image', width: current.width, height: current.height } : null;
      for (const fn of [...listeners]) {
        try {
          fn(current);
        } catch (err) {
          console.error('shared image listener failed:', err);
        }
      }
    },
    onSharedImageChange(fn) {
      listeners.add(fn);
      return () => listeners.delete(fn);
    },
  };
}
