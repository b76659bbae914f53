// Saved progress against storage that fails or holds damage: whatever the storage does at start,
// the page starts; a storage that cannot keep progress is said so once, in the deck and on the
// SAVE box; a broken latest save falls back to the save before it; and a backup holding a good
// save is never replaced by one holding less.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { launchBrowser, pageReady } from './lib/browser.mjs';
import { openWithSave, speedUp } from './lib/saved-game.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const KEYS = { current: 'quillmor.progress.v1.current', a: 'quillmor.progress.v1.a', b: 'quillmor.progress.v1.b', backup: 'quillmor.progress.backup' };
const REV = /^# rev: *(\S+)/m.exec(readFileSync(new URL('../../story/scene01.ink', import.meta.url), 'utf8'))[1];
/** A record every check passes, for the story as built (its ink state is not one the story can play). */
const sound = (savedAt) => JSON.stringify({ format: 1, story: REV, savedAt, chapter: 1, stage: 2, ink: '{"flows":{}}', unlocks: [], mailRead: [], transcript: [] });

/** A fresh page; `seed` is written into storage, then `fault` runs before the page's own scripts. */
const open = ({ fault = null, seed = null } = {}) => openWithSave(browser, seed, { before: fault });

const cmd = async (page, text) => { await page.keyboard.type(text); await page.keyboard.press('Enter'); };
const deckText = (page) => page.$eval('#sysOut', (el) => el.textContent);
const waitDeck = (page, text) => page.waitForFunction((t) => document.getElementById('sysOut').textContent.includes(t), text);
const statusLine = (page) => page.$eval('#saveStatusMini', (el) => el.textContent);
const nextChoices = async (page) => {
  await page.waitForSelector('#sysOut .sys-choice:not(.sys-choice-done)');
  return page.$$eval('#sysOut .sys-choice:not(.sys-choice-done)', (els) => els.map((e) => e.textContent));
};
const occurrences = (text, part) => text.split(part).length - 1;

/** Through the boot and `start` to ASA's first question: the story has autosaved by then. */
async function toChapterOne(page) {
  await cmd(page, 'run quill');
  await waitDeck(page, 'type start when you are ready');
  await cmd(page, 'start');
  return nextChoices(page);
}

test('no storage fault stops the start; storage that cannot keep progress says so once, in the deck and on the SAVE box', async () => {
  // Each fault is installed before any of the page's scripts run.
  const cases = [
    {
      name: 'the page\'s storage throws when reached',
      fault: () => Object.defineProperty(window, 'localStorage', { configurable: true, get() { throw new DOMException('denied', 'SecurityError'); } }),
      saved: false,
    },
    {
      name: 'every read of the storage throws',
      fault: () => { Storage.prototype.getItem = function getItem() { throw new DOMException('denied', 'SecurityError'); }; },
      saved: false,
    },
    {
      name: 'the storage\'s length throws',
      fault: () => Object.defineProperty(Storage.prototype, 'length', { configurable: true, get() { throw new Error('no length here'); } }),
      saved: true,
    },
    {
      name: 'listing the storage\'s keys throws',
      fault: () => { Storage.prototype.key = function key() { throw new Error('no keys here'); }; },
      saved: true,
    },
  ];
  for (const c of cases) {
    const page = await open({ fault: c.fault });
    await toChapterOne(page);
    const text = await deckText(page);
    const status = await statusLine(page);
    if (c.saved) {
      assert.equal(occurrences(text, 'not being saved'), 0, c.name);
      assert.match(status, /^SAVED \d\d:\d\d:\d\d$/, c.name);
    } else {
      assert.equal(occurrences(text, 'save: progress is not being saved'), 1, `${c.name}: told once in the deck`);
      assert.doesNotMatch(text, /save: failed/, `${c.name}: no failed-save line beside it`);
      assert.match(status, /^PROGRESS IS NOT BEING SAVED/, `${c.name}: the SAVE box says it`);
      // Asked for by hand, the save fails without a second deck line.
      assert.equal(await page.evaluate(async () => (await window.QUILL.progress.save()).ok), false, c.name);
      assert.equal(occurrences(await deckText(page), 'save: progress is not being saved'), 1, c.name);
    }
    if (page.errors) assert.deepEqual(page.errors, [], c.name);
    await page.context().close();
  }
});

test('a broken latest save resumes the save before it, and the broken one is kept aside', async () => {
  const page = await open();
  const first = await toChapterOne(page);
  // The older save, in slot a; the newer one, in slot b, cut short mid-write.
  const older = await page.evaluate((k) => localStorage.getItem(`quillmor.progress.v1.${localStorage.getItem(k.current)}`), KEYS);
  const broken = older.slice(0, 80);
  await page.evaluate(({ k, older, broken }) => {
    localStorage.setItem(k.a, older);
    localStorage.setItem(k.b, broken);
    localStorage.setItem(k.current, 'b');
  }, { k: KEYS, older, broken });
  await page.reload();
  await pageReady(page);
  await speedUp(page);
  await cmd(page, 'run quill');
  await waitDeck(page, 'resuming SCENE 01');
  assert.deepEqual(await nextChoices(page), first, 'the story stands where the older save left it');
  const text = await deckText(page);
  assert.match(text, /latest save unreadable or cut short/);
  assert.doesNotMatch(text, /starting a new game/);
  const stored = await page.evaluate((k) => ({ backup: JSON.parse(localStorage.getItem(k.backup)), a: localStorage.getItem(k.a) }), KEYS);
  assert.equal(stored.backup.keys[KEYS.b], broken, 'the broken save is kept byte for byte');
  assert.ok(stored.a, 'the save resumed from stays');
  if (page.errors) assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a backup holding a good save keeps it when a broken save is set aside after it', async () => {
  const earlier = sound('2024-03-01T10:00:00.000Z');
  const backup = JSON.stringify({ reason: 'from another version of the story', at: '2024-03-02T10:00:00.000Z', keys: { [KEYS.a]: earlier } });
  const page = await open({ seed: { [KEYS.backup]: backup, [KEYS.current]: 'b', [KEYS.b]: '{"format":1,"sto' } });
  await cmd(page, 'run quill');
  await waitDeck(page, 'type start when you are ready');
  assert.match(await deckText(page), /saved progress unreadable or cut short: starting a new game \(the old data is kept aside\)/);
  const kept = await page.evaluate((k) => JSON.parse(localStorage.getItem(k.backup)), KEYS);
  const held = [kept, kept.earlier].filter(Boolean).flatMap((b) => Object.values(b.keys));
  assert.ok(held.includes(earlier), 'the earlier good save is still in the backup');
  assert.ok(held.includes('{"format":1,"sto'), 'and the broken one beside it');
  if (page.errors) assert.deepEqual(page.errors, []);
  await page.context().close();
});
