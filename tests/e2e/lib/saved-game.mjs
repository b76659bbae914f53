// Saved progress as the page writes it, made here by playing SCENE 01 through the page's own
// runner and ink runtime: the storage entries of a player who has come as far as `until`, to seed
// a fresh page with before its scripts run (see seedStorage).
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { ROOT, PAGE_URL, pageReady } from './browser.mjs';
import { compileInk } from '../../../tools/ink-story.mjs';
import { createRunner, storyRevision } from '../../../page/game/runner.js';

const require = createRequire(import.meta.url);
const { Story } = require('inkjs');

export const PROGRESS_KEYS = { current: 'quillmor.progress.v1.current', slot: (s) => `quillmor.progress.v1.${s}` };

/**
 * Plays the first choice of every set until the story ends (`until: 'end'`) or, with
 * `until: 'start'`, stops where the prologue waits for the start command. Returns { entries, record }: the storage entries of the save
 * and the record in them. `savedAt` stamps it; `mailRead` overrides the mail the story read.
 */
export async function savedGame({ until = 'end', savedAt = new Date(), mailRead = null } = {}) {
  const source = readFileSync(path.join(ROOT, 'story/scene01.ink'), 'utf8');
  const story = new Story(compileInk(source, 'story/scene01.ink'));
  const unlocks = new Set();
  const read = [];
  let runner;
  const quiet = async () => {};
  runner = createRunner({
    story,
    deck: { print: quiet, speak: quiet, codeBlock: quiet, choose: async () => 0 },
    events: {
      async wait(kind, arg) {
        if (kind === until) runner.stop();
        if (kind === 'mail') read.push(arg);
      },
    },
    effects: { sound() {}, alert() {}, highlight() {}, show: quiet, unlock: async (n) => { unlocks.add(n); }, recon: quiet },
    sleep: quiet,
  });
  await runner.run();
  if (until === 'end' ? !runner.ended : runner.ended) throw new Error(`saved-game: the story did not stop at ${until}`);
  const $ = (name) => Number(story.variablesState.$(name) ?? 0);
  const record = {
    format: 1,
    story: storyRevision(story),
    savedAt: savedAt.toISOString(),
    chapter: $('chapter'),
    stage: $('stage'),
    ink: story.state.ToJson(),
    transcript: [],
    unlocks: [...unlocks],
    mailRead: mailRead || read,
  };
  return { record, entries: { [PROGRESS_KEYS.current]: 'a', [PROGRESS_KEYS.slot('a')]: JSON.stringify(record) } };
}

/**
 * Writes `entries` into the page's storage before its scripts run, once per context (a reload
 * keeps what the page saved since).
 */
export async function seedStorage(context, entries) {
  await context.addInitScript((pairs) => {
    if (sessionStorage.getItem('seeded')) return;
    sessionStorage.setItem('seeded', '1');
    for (const [k, v] of pairs) localStorage.setItem(k, v);
  }, Object.entries(entries));
}

/**
 * Opens the page in a context of its own whose storage holds `entries` (none: a first run), with
 * the boot, the deck and the reconstruction sped up. Collects page errors in `page.errors`.
 */
export async function openWithSave(browser, entries = null, { width = 1600, height = 900, before = null } = {}) {
  const context = await browser.newContext({ viewport: { width, height } });
  await context.route(/^https?:\/\//, (route) => route.abort());
  if (entries) await seedStorage(context, entries);
  // A script of the test's own, after the seeding and before the page's scripts (a storage fault).
  if (before) await context.addInitScript(before);
  const page = await context.newPage();
  page.setDefaultTimeout(120000);
  // The host lane's pages collect their own errors.
  if (browser.engine !== 'host') {
    page.errors = [];
    page.on('pageerror', (err) => page.errors.push(err));
  }
  await page.goto(PAGE_URL, { timeout: 180000 });
  await pageReady(page);
  await speedUp(page);
  return page;
}

/** The boot, the deck and the reconstruction sped up, as after every (re)load of a test page. */
export async function speedUp(page) {
  await page.evaluate(() => {
    window.QUILL.boot.timeScale = 0.02;
    window.QUILL.deck.timeScale = 0.01;
    window.QUILL.recon.timeScale = 0.02;
  });
}

/** Types a command at the deck and presses Enter. */
export async function command(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

/** Waits until the deck's output holds `text`. */
export function deckShows(page, text) {
  return page.waitForFunction((t) => document.getElementById('sysOut').textContent.includes(t), text);
}

/**
 * Runs a command and returns the lines it printed (matched by `pattern`, read after its echo)
 * once `last` is among them.
 */
export async function commandLines(page, text, { pattern, last }) {
  const before = await page.evaluate(() => document.getElementById('sysOut').childElementCount);
  await command(page, text);
  await page.waitForFunction(({ n, re }) => [...document.getElementById('sysOut').children].slice(n)
    .some((el) => new RegExp(re).test(el.textContent)), { n: before, re: last.source });
  return page.evaluate(({ n, re }) => [...document.getElementById('sysOut').children].slice(n)
    .map((el) => el.textContent).filter((t) => new RegExp(re).test(t)), { n: before, re: pattern.source });
}
