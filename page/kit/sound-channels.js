// The four sound channels and their factory levels: the sound engine plays on them and the
// settings page shows and stores a level for each.

/** Channel keys, in the order the settings page shows their sliders. */
export const CHANNELS = Object.freeze(['ambience', 'boot', 'click', 'keypress']);

export const DEFAULT_LEVELS = Object.freeze({ ambience: 38, boot: 75, click: 75, keypress: 75 });
