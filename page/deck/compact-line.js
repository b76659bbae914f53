// Boot lines are written for a wide screen, with long dot leaders and padded columns. The deck
// is a narrow column, so leaders shrink to a short run and padding to a single blank; the rest
// of the line stays as written.

const COMPACT_LEADER = '..';

export function compactLeaders(line) {
  return String(line)
    .replace(/ *\.{3,} */g, ` ${COMPACT_LEADER} `)
    .replace(/(\S) {2,}(?=\S)/g, '$1 ')
    .replace(/^ {3,}/, '  ')
    .replace(/ +$/, '');
}
