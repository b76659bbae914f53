// The MAIL page: the inbox's fixed 208px with four rows and no scrollbar, a fifth row scrolling
// inside it, one active row, the corrupt look on salvaged mail only, unread marks that clear on
// reading and come back from saved progress, a long body scrolling inside the reader.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';

// One page for the whole file (the page is heavy to load on a busy machine); each test starts
// from every message unread, none open, and nothing a test added.
let browser;
let shared;
before(async () => {
  browser = await launchBrowser();
  shared = await openPage(browser);
  shared.setDefaultTimeout(120000);
  await hideGate(shared);
  await shared.evaluate(async () => {
    QUILL.sidebar.enterChapterOne({ asaName: 'ASA' });
    QUILL.mail.unlock();
    await QUILL.sidebar.showModule('mail', { sequence: false });
  });
  // The page's boxes fade up one after another as it shows; boxes are measured once they stand.
  await shared.waitForFunction(() => {
    const boxes = [...document.querySelectorAll('.modpage[data-mod="mail"] .box')];
    return boxes.length > 0 && boxes.every((b) => b.classList.contains('revealed') && b.getAnimations().every((a) => a.playState === 'finished'));
  });
});
after(async () => { await browser?.close(); });

async function openMail() {
  await shared.evaluate(() => {
    document.querySelectorAll('#mailList .mail-row[data-id="extra"]').forEach((r) => r.remove());
    QUILL.mail.restore([]);
  });
  return shared;
}

/** Sizes in nominal px: the CRT's zoom divided out. */
const LIST_GEOMETRY = () => {
  const list = document.getElementById('mailList');
  const zoom = list.getBoundingClientRect().height / list.offsetHeight;
  const rect = (el) => { const r = el.getBoundingClientRect(); return { top: r.top / zoom, height: r.height / zoom }; };
  return {
    height: list.offsetHeight,
    rows: list.querySelectorAll('.mail-row').length,
    scrolls: list.scrollHeight > list.clientHeight,
    // Headless Chromium draws overlay scrollbars, so a scrollbar shows as an overflow, not a width.
    inbox: rect(list.closest('.box')),
    reader: rect(document.getElementById('mailReader').closest('.box')),
  };
};

test('the inbox is 208px: four rows without a scrollbar, a fifth scrolls inside it', async () => {
  const page = await openMail();
  const four = await page.evaluate(LIST_GEOMETRY);
  assert.deepEqual({ height: four.height, rows: four.rows, scrolls: four.scrolls }, { height: 208, rows: 4, scrolls: false });

  await page.evaluate(() => {
    const list = document.getElementById('mailList');
    const extra = list.lastElementChild.cloneNode(true);
    extra.dataset.id = 'extra';
    list.appendChild(extra);
  });
  const five = await page.evaluate(LIST_GEOMETRY);
  assert.equal(five.height, 208, 'the list never grows');
  assert.equal(five.scrolls, true);
  assert.deepEqual([five.inbox, five.reader], [four.inbox, four.reader], 'neither box moved');
  assert.deepEqual(page.errors, []);
});

test('reading: one active row, the corrupt look on salvaged mail only, unread marks cleared', async () => {
  const page = await openMail();
  const before = await page.evaluate(() => ({
    count: document.getElementById('mailCount').textContent,
    unread: QUILL.mail.unreadCount(),
    reader: document.getElementById('mailReader').textContent,
    marks: [...document.querySelectorAll('.mail-row')].map((r) => getComputedStyle(r, '::before').content),
  }));
  assert.deepEqual(before, {
    count: '4 cached \u00b7 4 unread', unread: 4, reader: 'SELECT A MESSAGE ABOVE', marks: Array(4).fill('"\u25CF"'),
  });

  const messages = await page.evaluate(() => QUILL.mail.messages.map((m) => ({ id: m.id, corrupt: m.corrupt })));
  assert.equal(messages.filter((m) => m.corrupt).length, 2, 'two of the four are salvaged');
  // Clicked in an order that comes back to the first row, so a row is left active twice.
  const order = [...messages, messages[0]];
  for (const [n, m] of order.entries()) {
    await page.click(`.mail-row[data-id="${m.id}"]`);
    const s = await page.evaluate((id) => {
      const row = document.querySelector(`.mail-row[data-id="${id}"]`);
      const reader = document.getElementById('mailReader');
      const op = (el) => Number(getComputedStyle(el).opacity);
      return {
        active: [...document.querySelectorAll('.mail-row.active')].map((r) => r.dataset.id),
        unread: row.classList.contains('unread'),
        mark: getComputedStyle(row, '::before').content,
        rowCorrupt: row.classList.contains('corrupt'),
        subjectOpacity: op(row.querySelector('.mail-subject')),
        warning: reader.querySelectorAll('.mail-corrupt-warn').length,
        warningColour: reader.querySelector('.mail-corrupt-warn') ? getComputedStyle(reader.querySelector('.mail-corrupt-warn')).color : null,
        bodyCorrupt: reader.querySelector('.mail-body').classList.contains('corrupt'),
        bodyOpacity: op(reader.querySelector('.mail-body')),
        subjectLg: reader.querySelector('.mail-hd .mail-subject-lg').textContent,
        title: QUILL.mail.messages.find((x) => x.id === id).subject,
      };
    }, m.id);
    const c = m.corrupt;
    assert.deepEqual(s, {
      active: [m.id], unread: false, mark: 'none', rowCorrupt: c, subjectOpacity: c ? 0.6 : 1,
      warning: c ? 1 : 0, warningColour: c ? 'rgb(255, 143, 143)' : null,
      bodyCorrupt: c, bodyOpacity: c ? 0.72 : 1, subjectLg: s.title, title: s.title,
    }, `click ${n + 1} on ${m.id}`);
  }
  const after = await page.evaluate(() => ({
    count: document.getElementById('mailCount').textContent,
    read: QUILL.mail.readIds(),
    unreadRows: document.querySelectorAll('.mail-row.unread').length,
  }));
  assert.deepEqual(after, { count: '4 cached \u00b7 0 unread', read: messages.map((m) => m.id), unreadRows: 0 });
  assert.deepEqual(page.errors, []);
});

test('read marks come back from saved progress; what no message answers to is ignored', async () => {
  const page = await openMail();
  const ids = await page.evaluate(() => QUILL.mail.messages.map((m) => m.id));
  const cases = [
    // [saved, read afterwards]
    [[ids[2], ids[0]], [ids[0], ids[2]]],
    [[ids[1], 'message-from-a-newer-story', 7, null], [ids[1]]],
    [[], []],
    ['not a list', []],
    [null, []],
  ];
  for (const [saved, want] of cases) {
    const s = await page.evaluate((input) => {
      QUILL.mail.open(QUILL.mail.messages[3].id);
      QUILL.mail.restore(input);
      return {
        read: QUILL.mail.readIds(),
        unreadRows: [...document.querySelectorAll('.mail-row.unread')].map((r) => r.dataset.id),
        active: document.querySelectorAll('.mail-row.active').length,
        reader: document.getElementById('mailReader').textContent,
        count: document.getElementById('mailCount').textContent,
      };
    }, saved);
    assert.deepEqual(s, {
      read: want,
      unreadRows: ids.filter((id) => !want.includes(id)),
      active: 0,
      reader: 'SELECT A MESSAGE ABOVE',
      count: `4 cached \u00b7 ${4 - want.length} unread`,
    }, JSON.stringify(saved));
  }
  assert.deepEqual(page.errors, []);
});

test('a long body scrolls inside the reader; the inbox and the page stay put', async () => {
  const page = await openMail();
  await page.click('.mail-row.corrupt');
  const r = await page.evaluate(() => {
    const reader = document.getElementById('mailReader');
    const body = reader.querySelector('.mail-body');
    body.textContent = 'a line of salvaged text\n'.repeat(200);
    const listTop = document.getElementById('mailList').getBoundingClientRect().top;
    reader.scrollTop = reader.scrollHeight;
    return {
      readerScrolls: reader.scrollHeight > reader.clientHeight,
      scrolledTo: reader.scrollTop > 0,
      listMoved: document.getElementById('mailList').getBoundingClientRect().top !== listTop,
      pageScrolls: document.getElementById('tbody').scrollHeight > document.getElementById('tbody').clientHeight,
    };
  });
  assert.deepEqual(r, { readerScrolls: true, scrolledTo: true, listMoved: false, pageScrolls: false });
  assert.deepEqual(page.errors, []);
});
