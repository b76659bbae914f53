// The MAIL page: the cached inbox the reconstruction turns up, read-only. Picking a row shows
// that message in the reader below and clears its unread mark; the game hears of each first
// reading through onRead and keeps the read marks in saved progress.
import './mail.css';
import { MAIL_MESSAGES } from './messages.js';

export { MAIL_MESSAGES };

const NO_SOUND = { play() {} };
const EMPTY_READER = 'SELECT A MESSAGE ABOVE';
const CORRUPT_WARNING = '[!] SALVAGED FROM A DAMAGED ARCHIVE \u2014 GAPS MARKED';

function required(id) {
  const el = document.getElementById(id);
  if (!el) throw new Error(`mail: markup missing (#${id})`);
  return el;
}

function textEl(tag, className, text) {
  const el = document.createElement(tag);
  el.className = className;
  el.textContent = text;
  return el;
}

/**
 * sound:    the sound engine (a click on a row)
 * onRead:   called with a message's id the first time the player opens it
 * messages: the inbox; MAIL_MESSAGES unless given
 */
export function initMail({ sound = NO_SOUND, onRead = () => {}, messages = MAIL_MESSAGES } = {}) {
  const list = required('mailList');
  const count = required('mailCount');
  const reader = required('mailReader');
  const readerHd = required('mailReaderHd');

  const ids = new Set();
  for (const m of messages) {
    if (ids.has(m.id)) throw new Error(`mail: two messages share the id ${m.id}`);
    ids.add(m.id);
  }
  const read = new Set();
  const rows = new Map();
  let activeId = null;
  let unlocked = false;

  function renderCount() {
    const unread = messages.length - read.size;
    count.textContent = `${messages.length} cached \u00b7 ${unread} unread`;
  }

  function renderRow(id) {
    rows.get(id).classList.toggle('unread', !read.has(id));
  }

  function buildList() {
    list.replaceChildren();
    rows.clear();
    for (const m of messages) {
      const row = document.createElement('div');
      row.className = 'mail-row';
      row.dataset.id = m.id;
      row.classList.toggle('corrupt', Boolean(m.corrupt));
      row.append(
        textEl('div', 'mail-from', m.from),
        textEl('div', 'mail-subject', m.subject),
        textEl('div', 'mail-date', m.date),
      );
      rows.set(m.id, row);
      renderRow(m.id);
      list.appendChild(row);
    }
  }

  function showInReader(m) {
    const hd = document.createElement('div');
    hd.className = 'mail-hd';
    hd.append(
      textEl('span', 'mail-subject-lg', m.subject),
      textEl('div', 'mail-hd-line', `from: ${m.from}`),
      textEl('div', 'mail-hd-line', `to: ${m.to || 'root@rurore-davarir'}`),
      textEl('div', 'mail-hd-line', `date: ${m.date}`),
    );
    const parts = [hd];
    if (m.corrupt) parts.push(textEl('div', 'mail-corrupt-warn', CORRUPT_WARNING));
    const body = textEl('div', 'mail-body', m.body);
    body.classList.toggle('corrupt', Boolean(m.corrupt));
    parts.push(body);
    reader.replaceChildren(...parts);
    reader.scrollTop = 0;
    const n = messages.indexOf(m) + 1;
    readerHd.textContent = `MESSAGE ${n}/${messages.length}${m.corrupt ? ' \u00b7 SALVAGED' : ''}`;
  }

  function clearReader() {
    reader.replaceChildren(textEl('div', 'mini mail-empty', EMPTY_READER));
    readerHd.textContent = 'MESSAGE';
  }

  function setRead(id, isRead) {
    if (!ids.has(id) || read.has(id) === isRead) return false;
    if (isRead) read.add(id); else read.delete(id);
    renderRow(id);
    renderCount();
    return true;
  }

  /** Shows a message in the reader as if its row were clicked. */
  function open(id) {
    const m = messages.find((x) => x.id === id);
    if (!m) return false;
    if (activeId !== null) rows.get(activeId).classList.remove('active');
    activeId = id;
    rows.get(id).classList.add('active');
    showInReader(m);
    if (setRead(id, true)) {
      // The game's reaction must not leave the page half-updated, whatever it does.
      try { onRead(id); } catch (err) { console.error('mail: onRead failed', err); }
    }
    return true;
  }

  list.addEventListener('click', (event) => {
    const row = event.target.closest('.mail-row');
    if (!row || !list.contains(row)) return;
    sound.play('click');
    open(row.dataset.id);
  });

  buildList();
  renderCount();
  clearReader();

  return {
    messages,
    open,
    /** Chapter 1 has turned the cache up. Idempotent. */
    unlock() { unlocked = true; },
    get unlocked() { return unlocked; },
    /** Clears a message's unread mark without opening it; the game is not told. */
    markRead(id) { return setRead(id, true); },
    /** Ids of the messages read so far, in inbox order, for saved progress. */
    readIds() { return messages.filter((m) => read.has(m.id)).map((m) => m.id); },
    /**
     * Puts the read marks back from saved progress: exactly the listed messages are read.
     * Ids that name no message (a save from another version) are ignored; anything but an
     * array leaves every message unread.
     */
    restore(readIds) {
      const wanted = new Set(Array.isArray(readIds) ? readIds.filter((id) => ids.has(id)) : []);
      for (const m of messages) setRead(m.id, wanted.has(m.id));
      if (activeId !== null) { rows.get(activeId).classList.remove('active'); activeId = null; }
      clearReader();
    },
    unreadCount() { return messages.length - read.size; },
  };
}
