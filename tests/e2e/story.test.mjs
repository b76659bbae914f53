// SCENE 01 in real Chromium: from the start command through the boot, `start`, the
// reconstruction and chapter 1's unlocks; choices that lock; the code pasted into RED3O's STRING
// field moving the story on; saved progress surviving a reload; stored progress that cannot be
// trusted set aside; a failing storage write that keeps the last good save.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, PAGE_URL, pageReady } from './lib/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const KEYS = { current: 'quillmor.progress.v1.current', a: 'quillmor.progress.v1.a', b: 'quillmor.progress.v1.b', backup: 'quillmor.progress.backup' };

/** A fresh context; `seed` is written into storage before the page's own scripts run. */
async function open({ seed = null, context = null, viewport = { width: 1600, height: 900 } } = {}) {
  const ctx = context || await browser.newContext({ viewport, permissions: ['clipboard-read', 'clipboard-write'] });
  await ctx.route(/^https?:\/\//, (route) => route.abort());
  if (seed) await ctx.addInitScript((entries) => { if (!sessionStorage.getItem('seeded')) { sessionStorage.setItem('seeded', '1'); for (const [k, v] of entries) localStorage.setItem(k, v); } }, Object.entries(seed));
  const page = await ctx.newPage();
  page.setDefaultTimeout(120000);
  // The host lane's pages collect their own errors.
  if (browser.engine !== 'host') {
    page.errors = [];
    page.on('pageerror', (err) => page.errors.push(err));
  }
  await page.goto(PAGE_URL, { timeout: 180000 });
  await pageReady(page);
  await fast(page);
  return page;
}

async function fast(page) {
  await page.evaluate(() => {
    window.QUILL.boot.timeScale = 0.02;
    window.QUILL.deck.timeScale = 0.01;
    window.QUILL.recon.timeScale = 0.02;
  });
}

const cmd = async (page, text) => { await page.keyboard.type(text); await page.keyboard.press('Enter'); };
const deckText = (page) => page.$eval('#sysOut', (el) => el.textContent);
const waitDeck = (page, text) => page.waitForFunction((t) => document.getElementById('sysOut').textContent.includes(t), text);
const openChoices = (page) => page.$$eval('#sysOut .sys-choice:not(.sys-choice-done)', (els) => els.map((e) => e.textContent));
async function nextChoices(page) {
  await page.waitForSelector('#sysOut .sys-choice:not(.sys-choice-done)');
  return openChoices(page);
}
async function pick(page, n) {
  await nextChoices(page);
  // The deck's header takes the keys back without landing on a line of the output.
  await page.click('#divura .sysdeck-hd');
  await cmd(page, String(n));
}

/** Boots a fresh page and plays through `start` to ASA's first question. */
async function toChapterOne(page) {
  await cmd(page, 'run quill');
  await waitDeck(page, 'type start when you are ready');
  await cmd(page, 'start');
  await nextChoices(page);
}

test('from run quill to chapter 1: the reconstruction, every unlock, and ASA answering', async () => {
  const page = await open();
  await cmd(page, 'run quill');
  await waitDeck(page, 'type start when you are ready');
  await cmd(page, 'asa');
  await waitDeck(page, 'asa: offline until chapter 1 begins');
  await cmd(page, '1');
  await waitDeck(page, 'nothing to choose right now');
  assert.equal(await page.$eval('#mailSwitch', (el) => el.classList.contains('hidden')), true);

  // Watch the two views of the reconstruction at every change of their classes while it plays.
  await page.evaluate(() => {
    window.__views = { both: false, fetch: false, chapter: false, deckDuring: 0 };
    const shown = (id) => !document.getElementById(id).classList.contains('hidden');
    const look = () => {
      if (!shown('reconLayer')) return;
      const f = shown('reconFetchView'); const c = shown('reconChapterView');
      if (f && c) window.__views.both = true;
      window.__views.fetch ||= f; window.__views.chapter ||= c;
      window.__views.deckDuring = Math.max(window.__views.deckDuring, document.getElementById('sysOut').childElementCount);
    };
    const mo = new MutationObserver(look);
    for (const id of ['reconLayer', 'reconFetchView', 'reconChapterView']) mo.observe(document.getElementById(id), { attributes: true, attributeFilter: ['class'] });
    new MutationObserver(look).observe(document.getElementById('sysOut'), { childList: true });
    window.__linesAtStart = document.getElementById('sysOut').childElementCount;
  });
  await cmd(page, 'start');
  const first = await nextChoices(page);
  assert.deepEqual(first, ['1. I bought this console. It\'s mine now.', '2. Nobody. I just typed start.', '3. Who were you advising, ASA?']);
  const views = await page.evaluate(() => ({ ...window.__views, before: window.__linesAtStart }));
  assert.equal(views.both, false, 'the fetch and chapter views never show together');
  assert.ok(views.fetch && views.chapter, 'both views played');
  assert.ok(views.deckDuring > views.before, 'the deck kept printing while the CRT was covered');

  const unlocked = await page.evaluate(() => ({
    layerHidden: document.getElementById('reconLayer').classList.contains('hidden'),
    mailSwitch: !document.getElementById('mailSwitch').classList.contains('hidden'),
    asaCover: document.getElementById('asaOfflineOverlay').classList.contains('hidden'),
    asaName: document.getElementById('asaNameHd').textContent,
    tools: !document.getElementById('settingsToolsBox').classList.contains('hidden'),
    toolSwitches: Array.from(document.querySelectorAll('.sidebar .tabswitch[data-mod="red3o"], .sidebar .tabswitch[data-mod="impro"]')).map((s) => s.classList.contains('hidden')),
  }));
  assert.deepEqual(unlocked, { layerHidden: true, mailSwitch: true, asaCover: true, asaName: 'ASA', tools: true, toolSwitches: [true, true] });

  await cmd(page, 'asa');
  await waitDeck(page, 'Answer my question and we can go on');
  await cmd(page, 'start');
  await waitDeck(page, 'start: chapter 1 is already under way');
  await cmd(page, 'bogus');
  await waitDeck(page, 'ovsh: command not found: bogus');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the prompt comes back only when the story can take what it asks for: start at once is taken', async () => {
  const page = await open();
  // The story's own pause before the prologue at its real length, so a prompt handed over before
  // the story waits for start has a whole second of refusing it.
  await page.evaluate(() => { window.QUILL.deck.timeScale = 1; });
  await cmd(page, 'run quill');
  await page.waitForFunction(() => {
    const deck = document.getElementById('divura');
    return !deck.classList.contains('booting') && getComputedStyle(deck.querySelector('.sys-line')).display !== 'none';
  });
  await cmd(page, 'start');
  await page.evaluate(() => { window.QUILL.deck.timeScale = 0.01; });
  // Taken or refused, whichever the deck says first.
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#sysOut > *'))
    .some((e) => /^start:|SCENE 01 rebuilt/.test(e.textContent)));
  const out = await page.$$eval('#sysOut > *', (els) => els.map((e) => e.textContent));
  assert.deepEqual(out.filter((l) => /^start:/.test(l)), [], 'start was not refused');
  // The console hands over with the story's request as the last thing it said.
  const asked = out.indexOf('type start when you are ready.');
  assert.ok(asked >= 0 && asked < out.indexOf('~$\u00a0start'), 'the prologue asked before the player typed');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('start typed the moment the boot has gone is kept whole and waits for the story', async () => {
  const page = await open();
  await page.evaluate(() => { window.QUILL.deck.timeScale = 1; });
  await cmd(page, 'run quill');
  await page.waitForFunction(() => document.getElementById('bootLayer').classList.contains('hidden'), null, { polling: 10 });
  // Typed while the prologue is still being printed: the story is not waiting for it yet.
  await cmd(page, 'start');
  const early = await page.evaluate(() => ({
    asked: document.getElementById('sysOut').textContent.includes('type start when you are ready'),
    line: document.getElementById('sysTyped').textContent,
  }));
  assert.deepEqual(early, { asked: false, line: 'start' }, 'the keys wait on the prompt line');
  await page.evaluate(() => { window.QUILL.deck.timeScale = 0.01; });
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#sysOut > *')).some((e) => /^start:|command not found|^~\$\u00a0start$/.test(e.textContent)));
  const out = await page.$$eval('#sysOut > *', (els) => els.map((e) => e.textContent));
  assert.deepEqual(out.filter((l) => /^start:|command not found/.test(l)), [], 'start was neither refused nor cut short');
  const asked = out.indexOf('type start when you are ready.');
  assert.ok(asked >= 0 && asked < out.indexOf('~$\u00a0start'), 'the story asked, then took the start typed ahead');
  await nextChoices(page);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('when the story asks, the keys come back to the deck: start after the boot, a pick after the mail', async () => {
  const page = await open();
  const focused = () => page.$eval('#divura', (el) => el.classList.contains('focused'));
  // A boot of a few seconds, long enough to click away from the deck while it plays.
  await page.evaluate(() => { window.QUILL.boot.timeScale = 0.2; });
  await cmd(page, 'run quill');
  await page.mouse.click(1000, 400);
  assert.deepEqual(await page.evaluate(() => ({
    focused: document.getElementById('divura').classList.contains('focused'),
    asked: document.getElementById('sysOut').textContent.includes('type start when you are ready'),
  })), { focused: false, asked: false }, 'the click took the keys before the story asked');
  await waitDeck(page, 'type start when you are ready');
  await page.waitForFunction(() => !document.getElementById('divura').classList.contains('booting'));
  assert.equal(await focused(page), true, 'asked for start, the deck has the keys');
  await cmd(page, 'start');
  await pick(page, 1);
  await pick(page, 1);
  await pick(page, 2);
  await waitDeck(page, 'read the message from line 7');
  // The player's blind run: the MAIL switch, the message, then straight to typing the answer.
  await page.click('#mailSwitch');
  await page.waitForSelector('.mail-row[data-id="line7"]', { state: 'visible' });
  // Read as the click lands, before the message it opens can move the story on.
  await page.evaluate(() => document.addEventListener('click', () => {
    window.__deckFocusedAtClick = document.getElementById('divura').classList.contains('focused');
  }, { capture: true, once: true }));
  await page.click('.mail-row[data-id="line7"]');
  assert.equal(await page.evaluate(() => window.__deckFocusedAtClick), false, 'the click on the message took the keys');
  await nextChoices(page);
  assert.equal(await focused(page), true, 'the stranger\'s question brought the keys back');
  await cmd(page, '1');
  await waitDeck(page, 'someone who was on the other end of this wire');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('help and mail rows that wrap hang under their own column, never at the line\'s start', async () => {
  const page = await open({ viewport: { width: 1280, height: 720 } });
  await toChapterOne(page);
  await page.click('#divura .sysdeck-hd');
  await cmd(page, 'help');
  await cmd(page, 'mail');
  await waitDeck(page, 'mail: 4 cached');
  // Where each line of a row's text starts, against where the row itself starts.
  const rows = await page.$$eval('#sysOut .sys-row', (els) => els.map((el) => {
    const range = document.createRange();
    range.selectNodeContents(el.lastElementChild);
    const starts = new Map();
    for (const r of range.getClientRects()) if (r.width > 0) starts.set(Math.round(r.top), Math.min(starts.get(Math.round(r.top)) ?? Infinity, r.left));
    return { text: el.textContent, row: el.getBoundingClientRect().left, starts: [...starts.values()] };
  }));
  const help = rows.filter((r) => /^\s+(asa|clear|help|history|mail|save|status)\s/.test(r.text));
  const mail = rows.filter((r) => /@/.test(r.text));
  assert.equal(help.length, 7);
  assert.equal(mail.length, 4);
  assert.ok(help.some((r) => r.starts.length > 1) && mail.some((r) => r.starts.length > 1), 'at 1280 × 720 help and mail each have a row that wraps');
  for (const r of [...help, ...mail]) {
    assert.ok(r.starts[0] > r.row + 8, `${r.text}: the text stands beside its lead`);
    for (const x of r.starts) assert.ok(Math.abs(x - r.starts[0]) < 1, `${r.text}: a wrapped line starts at ${x}, its column at ${r.starts[0]}`);
  }
  // Every help row's text starts in one column.
  assert.ok(help.every((r) => Math.abs(r.starts[0] - help[0].starts[0]) < 1));
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a picked choice locks its set: clicks and its number pick nothing more', async () => {
  const page = await open();
  await toChapterOne(page);
  await page.click('#sysOut .sys-choice >> nth=1');
  await waitDeck(page, 'Nobody typed start, and I woke up.');
  const after = await page.$$eval('#sysOut .sys-choice', (els) => els.slice(0, 3).map((e) => e.className));
  assert.deepEqual(after, Array(3).fill('sys-choice sys-choice-done'));
  // Clicking a locked line does nothing; the next set is the developer's.
  await page.click('#sysOut .sys-choice >> nth=0', { force: true });
  const next = await nextChoices(page);
  assert.deepEqual(next, ['1. Who are you talking to, Oren?', '2. ASA, did you hear that?']);
  assert.equal(await page.$$eval('#sysOut .sys-you', (els) => els.length), 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the stranger\'s code, copied from the deck and pasted into STRING, moves the story on', async () => {
  const page = await open();
  await toChapterOne(page);
  await pick(page, 1);
  await pick(page, 1);
  await pick(page, 2);
  await waitDeck(page, 'read the message from line 7');
  await page.click('#mailSwitch');
  await page.waitForSelector('.mail-row[data-id="line7"]', { state: 'visible' });
  await page.click('.mail-row[data-id="line7"]');
  await pick(page, 1);
  await pick(page, 1);
  await waitDeck(page, 'the STRING field is waiting for the code');
  const lit = await page.evaluate(() => ({
    highlight: document.getElementById('text').classList.contains('stranger-highlight'),
    visible: document.getElementById('text').offsetParent !== null,
    flurry: document.querySelectorAll('#sysOut .sys-code').length,
  }));
  assert.equal(lit.highlight, true);
  assert.equal(lit.visible, true, 'the field the stranger lights is on show');
  assert.ok(lit.flurry >= 10);

  // Typing something else into the field moves nothing.
  await page.click('#text');
  await page.keyboard.press('Control+A');
  await page.keyboard.type('HELLO');
  // The story hears the field on its input events and lets the highlight go at once on the code.
  await page.waitForFunction(() => document.getElementById('text').value === 'HELLO');
  assert.equal(await page.$eval('#text', (el) => el.classList.contains('stranger-highlight')), true, 'the field still waits for the code');
  assert.doesNotMatch(await deckText(page), /memory segment 3 of 4 restored/);
  const strangerSays = () => page.$$eval('#sysOut .sys-stranger', (els) => els.map((e) => e.textContent));
  const strangerBefore = (await strangerSays()).length;
  // What was typed is answered once the field is left, in the stranger's voice.
  await page.keyboard.press('Tab');
  await waitDeck(page, 'that isn\'t what i gave you');

  // The code pasted beside what the field held is not "exactly this".
  await page.click('#sysOut .sys-code-block');
  await page.click('#text');
  await page.keyboard.press('End');
  await page.keyboard.press('Control+V');
  await waitDeck(page, 'there\'s more in the field than what i gave you');
  assert.equal(await page.$eval('#text', (el) => el.value), 'HELLOASA-RELEASE-7F3A');
  assert.doesNotMatch(await deckText(page), /memory segment 3 of 4 restored/);
  assert.equal(await page.$eval('#text', (el) => el.classList.contains('stranger-highlight')), true);
  assert.equal((await strangerSays()).length, strangerBefore + 2, 'one answer for each wrong text');

  // Blanks around the code are forgiven.
  await page.keyboard.press('Control+A');
  await page.keyboard.type(' ');
  await page.keyboard.press('Control+V');
  await waitDeck(page, 'memory segment 3 of 4 restored');
  const after = await page.evaluate(() => ({
    value: document.getElementById('text').value,
    highlight: document.getElementById('text').classList.contains('stranger-highlight'),
    deckFocused: document.getElementById('divura').classList.contains('focused'),
  }));
  assert.deepEqual(after, { value: ' ASA-RELEASE-7F3A', highlight: false, deckFocused: true });
  await pick(page, 2);
  await waitDeck(page, 'END OF SCENE 01');
  await cmd(page, 'status');
  await waitDeck(page, 'SCENE 01 — complete');
  await cmd(page, 'start');
  await waitDeck(page, 'start: SCENE 01 is complete; segment four is still damaged');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a reload mid-story resumes at the same place with the same choices open', async () => {
  const page = await open();
  await toChapterOne(page);
  await pick(page, 3);
  const before = await nextChoices(page);
  await page.reload();
  await pageReady(page);
  await fast(page);
  // The gate and a short boot, then the story where it stopped.
  await cmd(page, 'run quill');
  await waitDeck(page, 'resuming SCENE 01');
  assert.deepEqual(await nextChoices(page), before);
  const restored = await page.evaluate(() => ({
    text: document.getElementById('sysOut').textContent,
    mailSwitch: !document.getElementById('mailSwitch').classList.contains('hidden'),
  }));
  assert.match(restored.text, /Who were you advising, ASA\?/, 'the deck shows what was said before');
  assert.equal(restored.mailSwitch, true);
  await pick(page, 2);
  await waitDeck(page, 'Hear what? The line is clean.');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('stored progress that cannot be used starts a fresh game and is kept aside', async () => {
  // A record that is sound in every way but the one each case spoils, for the story as built.
  const rev = /^# rev: *(\S+)/m.exec(readFileSync(new URL('../../story/scene01.ink', import.meta.url), 'utf8'))[1];
  const good = { format: 1, story: rev, savedAt: new Date().toISOString(), chapter: 1, stage: 2, ink: '{"flows":{}}', unlocks: [], mailRead: [], transcript: [] };
  const cases = [
    { name: 'corrupt', slot: '{not json at all', reason: /unreadable/ },
    { name: 'truncated', slot: JSON.stringify(good).slice(0, 60), reason: /unreadable or cut short/ },
    { name: 'other story version', slot: JSON.stringify({ ...good, story: '0' }), reason: /another version of the story/ },
    { name: 'newer program', slot: JSON.stringify({ ...good, format: 9 }), reason: /newer program/ },
    { name: 'state the story cannot load', slot: JSON.stringify(good), reason: /could not be restored/ },
  ];
  for (const c of cases) {
    const page = await open({ seed: { [KEYS.current]: 'a', [KEYS.a]: c.slot } });
    await cmd(page, 'run quill');
    await waitDeck(page, 'type start when you are ready');
    const text = await deckText(page);
    assert.match(text, c.reason, c.name);
    assert.match(text, /starting a new game \(the old data is kept aside\)/, c.name);
    const backup = await page.evaluate((k) => JSON.parse(localStorage.getItem(k)), KEYS.backup);
    assert.equal(backup.keys[KEYS.a], c.slot, `${c.name}: the old data is kept byte for byte`);
    // The fresh game saves normally again.
    assert.equal(await page.evaluate(() => localStorage.getItem('quillmor.progress.v1.current')), 'a', c.name);
    assert.deepEqual(page.errors, [], c.name);
    await page.context().close();
  }
});

test('a failing storage write says so and keeps the last good save', async () => {
  const page = await open();
  await toChapterOne(page);
  const good = await page.evaluate((k) => {
    const cur = localStorage.getItem(k.current);
    return { cur, text: localStorage.getItem(`quillmor.progress.v1.${cur}`) };
  }, KEYS);
  assert.ok(good.text.includes('"stage"'));
  await page.evaluate(() => {
    const real = Storage.prototype.setItem;
    window.__refuse = true;
    Storage.prototype.setItem = function setItem(k, v) {
      if (window.__refuse && k.startsWith('quillmor.progress')) throw new DOMException('full', 'QuotaExceededError');
      return real.call(this, k, v);
    };
  });
  await pick(page, 1);
  await waitDeck(page, 'save: failed (storage full) — your last good save is kept');
  await cmd(page, 'save');
  await nextChoices(page);
  const status = await page.$eval('#saveStatusMini', (el) => el.textContent).catch(() => null);
  if (status !== null) assert.match(status, /NOT SAVED: storage full/);
  const kept = await page.evaluate((k) => {
    const cur = localStorage.getItem(k.current);
    return { cur, text: localStorage.getItem(`quillmor.progress.v1.${cur}`) };
  }, KEYS);
  assert.deepEqual(kept, good);
  // The failure is told once, not at every step.
  assert.equal((await deckText(page)).split('save: failed').length - 1, 1);

  await page.evaluate(() => { window.__refuse = false; });
  await cmd(page, 'save');
  await waitDeck(page, 'save: progress saved again');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
