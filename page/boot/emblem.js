// The art the boot shows: the CRT emblem, a fixed grid of 107 columns by 36 rows drawn for a
// 0.6em × 1.7em cell, and the fetch readout's small logo, 41 columns wide.
import emblemText from './emblem.txt';
import fetchLogoText from './fetch-logo.txt';

const EMBLEM_COLS = 107;
export const EMBLEM_ROWS = 36;
const FETCH_LOGO_COLS = 41;

const toLines = (text, cols) => text.replace(/\n+$/, '').split('\n').map((l) => l.padEnd(cols));

export const EMBLEM_LINES = toLines(emblemText, EMBLEM_COLS);
export const FETCH_LOGO = toLines(fetchLogoText, FETCH_LOGO_COLS);
