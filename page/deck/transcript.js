// The deck's output as plain records, so a saved game can show a returning player where they
// were. Only the story's kinds of line are kept; the boot log, the fetch readout and an open
// choice set are not (every start prints its own boot, and the story prints its open choices
// again itself). Records of boot lines in older saves are passed over on the way back.

const SPEAKER_CLASSES = { 'sys-stranger': 'stranger', 'sys-oren': 'oren' };
const TRANSIENT = ['copied', 'copy-failed'];
const BOOT_LINE = 'sys-boot';

/** The last `limit` lines of the output as [{ k, t } | { sp, tag, t } | { code } | { row, k }]. */
export function captureTranscript(outEl, limit) {
  const out = [];
  for (const el of outEl.children) {
    const cls = Array.from(el.classList).filter((c) => !TRANSIENT.includes(c));
    if (cls.includes('nf-block') || cls.includes(BOOT_LINE)) continue;
    if (cls.includes('sys-choice') && !cls.includes('sys-choice-done')) continue;
    const tag = el.querySelector(':scope > .sys-tag');
    if (tag) {
      const sp = Object.entries(SPEAKER_CLASSES).find(([c]) => cls.includes(c));
      const msg = tag.nextElementSibling;
      out.push({ sp: sp ? sp[1] : 'asa', tag: tag.textContent, t: msg ? msg.textContent : '' });
    } else if (cls.includes('sys-row')) {
      const [lead, text] = Array.from(el.children, (c) => c.textContent);
      out.push({ row: [lead || '', text || ''], k: cls.filter((c) => c !== 'sys-row').join(' ') });
    } else if (cls.includes('sys-code-block')) {
      out.push({ code: el.textContent });
    } else {
      out.push({ k: cls.join(' '), t: el.textContent });
    }
  }
  return out.slice(-limit);
}

/** Prints saved records whole, through the deck's own operations. Bad records are skipped. */
export function restoreTranscript(deck, records) {
  for (const r of Array.isArray(records) ? records : []) {
    if (!r || typeof r !== 'object') continue;
    if (typeof r.code === 'string') deck.codeBlock(r.code);
    else if (Array.isArray(r.row) && r.row.length === 2 && r.row.every((c) => typeof c === 'string')) {
      deck.printRow(r.row[0], r.row[1], typeof r.k === 'string' ? r.k.replace(/[^\w\s-]/g, '') : '');
    }
    else if (typeof r.sp === 'string' && typeof r.t === 'string') {
      deck.speak(r.sp, r.t, { typed: false, tag: typeof r.tag === 'string' ? r.tag : undefined }).catch(() => {});
    } else if (typeof r.t === 'string' && !(typeof r.k === 'string' && r.k.split(/\s+/).includes(BOOT_LINE))) deck.print(r.t, typeof r.k === 'string' ? r.k.replace(/[^\w\s-]/g, '') : '');
  }
}
