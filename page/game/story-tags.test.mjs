// The tag table read through parseTags and played through the runner: what a line's tags ask
// for, in which order it happens, and what is reported as unknown.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { compileInk } from '../../tools/ink-story.mjs';
import { createRunner } from './runner.js';
import { STORY_TAGS, FLURRY_MAX, parseTags } from './story-tags.js';

const require = createRequire(import.meta.url);
const { Story } = require('inkjs');

const plain = { speaker: null, kind: '', block: false, flurry: 0 };

test('a line\'s tags give how it is told, what happens before it, and what is not known', () => {
  const cases = [
    // [tags, line fields besides the plain ones, [name, value] of the effects, unknown]
    [['sound:a', 'alert', 'pause:300', 'asa', 'sound:b'], { speaker: 'asa' }, [['pause', 300], ['alert', ''], ['sound', 'a'], ['sound', 'b']], []],
    [['highlight:on', 'unlock:chapter1', 'show:red3o', 'recon', 'show:mail'], {}, [['recon', ''], ['unlock', 'chapter1'], ['show', 'mail'], ['highlight', true]], []],
    [['highlight:off'], {}, [['highlight', false]], []],
    [['highlight'], {}, [['highlight', true]], []],
    [[' SHOW : vazaz '], {}, [['show', 'vazaz']], []],
    [['dim', 'err'], { kind: 'sys-err' }, [], []],
    [['status'], { kind: 'sys-asa' }, [], []],
    [['block', 'stranger'], { block: true, speaker: 'stranger' }, [], []],
    [['code', 'flurry:6'], { kind: 'sys-code', flurry: 6 }, [], []],
    [['flurry'], { flurry: 8 }, [], []],
    [['flurry:500'], { flurry: FLURRY_MAX }, [], []],
    [['pause:-20'], {}, [['pause', 0]], []],
    [['rev: 2'], {}, [], []],
    [['sound', 'unlock:', 'chapter:1', 'bogus: x'], {}, [], ['sound', 'unlock:', 'chapter:1', 'bogus: x']],
  ];
  for (const [tags, line, effects, unknown] of cases) {
    const got = parseTags(tags);
    assert.deepEqual(got.line, { ...plain, ...line }, tags.join(' # '));
    assert.deepEqual(got.effects.map((e) => [e.name, e.value]), effects, tags.join(' # '));
    assert.deepEqual(got.unknown, unknown, tags.join(' # '));
  }
});

test('every tag has a one-line doc and is either told with the line, done before it, or read elsewhere', () => {
  for (const [name, row] of Object.entries(STORY_TAGS)) {
    assert.match(name, /^[a-z][a-z0-9]*$/, name);
    assert.ok(typeof row.doc === 'string' && row.doc.length > 5 && !row.doc.includes('\n'), `${name}: ${row.doc}`);
    assert.ok(!(row.run && row.line), `${name} both acts and shapes the line`);
    if (row.many) assert.ok(row.run, `${name}: only an effect can come several times`);
  }
});

test('the line waits for what its tags do, in the table\'s order, then is told, then its noise follows', async () => {
  const story = new Story(compileInk('Hello there. # sound:beep # asa # recon # pause:250\nfetch # code # flurry:2\n', 'tags.ink'));
  const seen = [];
  const slow = (what) => async () => { seen.push(`${what} begins`); await new Promise((r) => setImmediate(r)); seen.push(`${what} ends`); };
  const runner = createRunner({
    story,
    deck: {
      print: async (t, k) => { seen.push(`${k}|${t.split(' ')[0]}`); },
      speak: async (sp, t) => { seen.push(`${sp}|${t}`); },
      codeBlock: async () => {},
      choose: async () => -1,
    },
    events: { wait: async () => {} },
    effects: { sound: (n) => seen.push(`sound ${n}`), alert() {}, highlight() {}, show: async () => {}, unlock: async () => {}, recon: slow('recon') },
    sleep: async (ms) => { seen.push(`sleep ${ms}`); },
  });
  await runner.run();
  assert.deepEqual(seen.slice(0, 6), ['sleep 250', 'recon begins', 'recon ends', 'sound beep', 'asa|Hello there.', 'sys-code|fetch']);
  // Two lines of noise, each after the noise's own pause.
  assert.deepEqual(seen.slice(6).map((s) => s.replace(/\|.*/, '|…')), ['sleep 45', 'sys-code|…', 'sleep 45', 'sys-code|…']);
  assert.equal(runner.ended, true);
});
