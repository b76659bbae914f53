// The deck's output column: every kind of line it can print, in order, following the newest
// line while the reader is at the bottom, and capped so a long session cannot grow the page
// without bound.
import { createOutputQueue } from './output-queue.js';
import { SPEAKERS } from './speakers.js';
import { copyText } from '../kit/clipboard.js';
import { compactLeaders } from './compact-line.js';
import { fitFetchLogo } from './fetch-fit.js';
import { typeOnClock } from '../kit/timeline.js';

/** Lines kept in the output; older ones drop off the top. */
const MAX_LINES = 800;
/** Typing-out pace of speech, per character, before the time scale. */
const CHAR_DELAY_MS = 24;
const FOLLOW_SLACK_PX = 24;
const COPY_FEEDBACK_MS = 1600;


/**
 * timeScale():     multiplies every typing-out pause
 * onChoicesOpen(): called once a set of choices is on show and waits for a pick
 */
export function createOutput(outEl, { timeScale = () => 1, onChoicesOpen = () => {} } = {}) {
  const queue = createOutputQueue();
  let openSet = null;

  const atBottom = () => outEl.scrollTop + outEl.clientHeight >= outEl.scrollHeight - FOLLOW_SLACK_PX;
  // The reader follows the newest line until they scroll away from it. A change of the column's
  // own height (the prompt coming back after the boot, a window resize) moves nothing by
  // itself, so it must not count as scrolling away.
  let following = true;
  let seenTop = 0;
  const note = () => { seenTop = outEl.scrollTop; following = atBottom(); };
  const isFollowing = () => atBottom() || (following && outEl.scrollTop === seenTop);
  outEl.addEventListener('scroll', () => { if (outEl.scrollTop !== seenTop) note(); }, { passive: true });

  function scrollToEnd() {
    outEl.scrollTop = outEl.scrollHeight;
    seenTop = outEl.scrollTop;
    following = true;
  }

  function append(el) {
    const follow = isFollowing();
    outEl.appendChild(el);
    while (outEl.childElementCount > MAX_LINES) outEl.firstElementChild.remove();
    if (follow) scrollToEnd();
    else note();
    return el;
  }

  function lineEl(kind, text = '') {
    const el = document.createElement('div');
    if (kind) el.className = kind;
    if (text) el.textContent = text;
    return el;
  }

  /**
   * Adds characters one by one, keeping the view on the newest line as it grows. The typing is
   * timed from its start on the clock: on a slow frame the letters that fell due meanwhile come
   * together, so a line takes as long to type at 5 fps as at 60.
   */
  async function typeInto(node, text, charDelay) {
    const delay = charDelay * timeScale();
    if (delay <= 0) { node.appendData(text); return; }
    await typeOnClock(text, delay, (chunk) => {
      const follow = isFollowing();
      node.appendData(chunk);
      if (follow) scrollToEnd();
    });
  }

  function print(text, kind = '') {
    return queue.enqueue(() => append(lineEl(kind, String(text))));
  }

  /**
   * A line in two columns, a table row of the deck: `lead` (a name, a marker) and `text` beside
   * it, whose wrapped lines hang under its own first character rather than under the lead.
   */
  function printRow(lead, text, kind = '') {
    return queue.enqueue(() => {
      const el = lineEl(kind ? `sys-row ${kind}` : 'sys-row');
      const leadEl = document.createElement('span');
      leadEl.className = 'sys-row-lead';
      leadEl.textContent = String(lead);
      const textEl = document.createElement('span');
      textEl.className = 'sys-row-text';
      textEl.textContent = String(text);
      el.append(leadEl, textEl);
      return append(el);
    });
  }

  function typeLine(text, kind = '', { charDelay = CHAR_DELAY_MS } = {}) {
    return queue.enqueue(async () => {
      const el = append(lineEl(kind));
      const node = document.createTextNode('');
      el.appendChild(node);
      await typeInto(node, String(text), charDelay);
      return el;
    });
  }

  /** A tagged line of one of the speakers; the tag shows at once, the message types out. */
  function speak(speaker, message, { tag, typed = true, charDelay = CHAR_DELAY_MS } = {}) {
    const who = SPEAKERS[speaker];
    if (!who) return Promise.reject(new Error(`unknown speaker: ${speaker}`));
    return queue.enqueue(async () => {
      const el = lineEl(who.kind);
      const tagEl = document.createElement('b');
      tagEl.className = 'sys-tag';
      tagEl.textContent = tag || who.tag;
      const msg = document.createElement('span');
      msg.className = who.msgKind;
      const node = document.createTextNode('');
      msg.appendChild(node);
      el.append(tagEl, ' ', msg);
      append(el);
      if (typed) await typeInto(node, String(message), charDelay);
      else node.appendData(String(message));
      return el;
    });
  }

  function lockSet(set) {
    set.locked = true;
    set.lines.forEach((l) => l.classList.add('sys-choice-done'));
    if (openSet === set) openSet = null;
  }

  function pick(set, index) {
    if (set.locked || index < 0 || index >= set.options.length) return false;
    lockSet(set);
    append(lineEl('sys-you', set.options[index]));
    set.resolve(index);
    return true;
  }

  /**
   * Prints numbered choices; resolves with the picked index once the player clicks one or types
   * its number. A later set locks an earlier open one, which then resolves with -1.
   */
  function choose(options) {
    let resolve;
    const picked = new Promise((r) => { resolve = r; });
    queue.enqueue(() => {
      if (openSet) { const prev = openSet; lockSet(prev); prev.resolve(-1); }
      const set = { options: options.map(String), lines: [], locked: false, resolve };
      set.options.forEach((text, i) => {
        const el = lineEl('sys-choice', `${i + 1}. ${text}`);
        el.addEventListener('click', () => pick(set, i));
        set.lines.push(append(el));
      });
      openSet = set;
      onChoicesOpen();
    });
    return picked;
  }

  /**
   * A submitted line that is a bare number goes to the open choice set, if there is one.
   * Returns 'picked', 'invalid' (a number that names no choice) or null (not for the set).
   */
  function offerToChoices(line) {
    if (!openSet || !/^\s*\d+\s*$/.test(line)) return null;
    const set = openSet;
    return pick(set, Number(line.trim()) - 1) ? 'picked' : 'invalid';
  }

  /** A pasteable string: a click copies exactly this text and says so on the block. */
  function codeBlock(text) {
    const value = String(text);
    return queue.enqueue(() => {
      const el = lineEl('sys-code-block', value);
      let timer = 0;
      el.addEventListener('click', async () => {
        const ok = await copyText(value);
        el.dataset.feedback = ok ? '⧉ COPIED' : '✕ COPY FAILED';
        el.classList.toggle('copied', ok);
        el.classList.toggle('copy-failed', !ok);
        clearTimeout(timer);
        timer = setTimeout(() => {
          delete el.dataset.feedback;
          el.classList.remove('copied', 'copy-failed');
        }, COPY_FEEDBACK_MS);
      });
      return append(el);
    });
  }

  /** The fetch readout: a 41-column logo sized to the column, over its rows of system details. */
  function printFetch({ logo, rows }) {
    return queue.enqueue(() => {
      const block = lineEl('nf-block');
      const pre = document.createElement('pre');
      pre.className = 'nf-logo';
      pre.textContent = logo.join('\n');
      block.appendChild(pre);
      for (const [key, value] of rows) {
        const row = lineEl('nf-srow');
        if (key) {
          const k = document.createElement('b');
          k.textContent = key;
          row.append(k, value ? ` ${value}` : '');
        } else {
          row.textContent = value;
        }
        block.appendChild(row);
      }
      append(block);
      const follow = isFollowing();
      fitFetchLogo(pre, outEl);
      if (follow) scrollToEnd();
      return block;
    });
  }

  /** One line of the boot's verbose log, its wide-screen leaders compacted for the column. */
  function printBoot(text) {
    return print(compactLeaders(text), 'sys-boot');
  }

  function clear() {
    if (openSet) { const prev = openSet; lockSet(prev); prev.resolve(-1); }
    outEl.replaceChildren();
  }

  /** After the column changed size: refit the fetch logos, stay on the newest line if there. */
  function relayout() {
    const follow = isFollowing();
    outEl.querySelectorAll('.nf-logo').forEach((pre) => fitFetchLogo(pre, outEl));
    if (follow) scrollToEnd();
  }

  return {
    print, printRow, typeLine, speak, choose, codeBlock, printFetch, printBoot, clear,
    offerToChoices, scrollToEnd, relayout, idle: queue.idle,
    get hasOpenChoices() { return openSet !== null; },
    /** How many choices the open set offers (0 with none open). */
    get openChoiceCount() { return openSet ? openSet.options.length : 0; },
  };
}
