// SCENE 01 played through the real runner and ink runtime along every path of choices, with a
// deck that only records. Catches a story that dead-ends, a tag or wait the page does not know,
// a code block the paste wait does not match, and a saved state that does not play on alike.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { compileInk } from '../../tools/ink-story.mjs';
import { createRunner, parseEvent, storyRevision } from './runner.js';
import { parseTags } from './story-tags.js';
import { MAIL_MESSAGES } from '../mail/messages.js';
import { pasteFault } from './index.js';

const require = createRequire(import.meta.url);
const { Story } = require('inkjs');
const SOURCE = readFileSync(new URL('../../story/scene01.ink', import.meta.url), 'utf8');
const JSON_TEXT = compileInk(SOURCE, 'story/scene01.ink');
const MAIL_IDS = MAIL_MESSAGES.map((m) => m.id);

/** Plays one path: `picks` answers the visible choice sets in order. Returns what happened. */
async function play(picks, { story = new Story(JSON_TEXT), stopAfterWaits = Infinity, before = [] } = {}) {
  const log = [...before];
  const warnings = [];
  const effects = [];
  let setNo = 0;
  let waits = 0;
  let runner;
  const deck = {
    print: async (t, k) => { log.push(`${k || 'sys'}|${t}`); },
    speak: async (sp, t) => { log.push(`${sp}|${t}`); },
    codeBlock: async (t) => { log.push(`block|${t}`); },
    choose: async (options) => {
      assert.ok(options.length >= 2, `choice set ${setNo} offers ${options.length} option(s)`);
      const pick = picks[setNo++] ?? 0;
      assert.ok(pick < options.length, `path ${picks} asks for option ${pick} of ${options.length}`);
      log.push(`you|${options[pick]}`);
      return pick;
    },
  };
  const events = {
    wait: async (kind, arg) => {
      effects.push(`wait ${kind}:${arg}`);
      if (kind === 'paste') {
        const blocks = log.filter((l) => l.startsWith('block|'));
        assert.ok(blocks.length, 'the story waits for a paste before printing anything to copy');
        assert.equal(arg, blocks.at(-1).slice(6), 'the paste wait expects the code that was printed');
      }
      if (kind === 'mail') assert.ok(MAIL_IDS.includes(arg), `the story waits for unknown mail ${arg}`);
    },
  };
  runner = createRunner({
    story,
    deck,
    events,
    sleep: async () => {},
    warn: (m) => warnings.push(m),
    effects: {
      sound: (n) => effects.push(`sound ${n}`),
      alert: () => effects.push('alert'),
      highlight: (on) => effects.push(`highlight ${on}`),
      show: async (k) => effects.push(`show ${k}`),
      unlock: async (n) => effects.push(`unlock ${n}`),
      recon: async () => effects.push('recon'),
    },
    onStep(kind) {
      for (const fn of ['asa_answer', 'stage_title']) {
        const said = story.EvaluateFunction(fn, [], false);
        assert.ok(typeof said === 'string' && said.length > 0, `${fn} says nothing at stage ${story.variablesState.$('stage')}`);
      }
      if (kind === 'wait' && ++waits >= stopAfterWaits) runner.stop();
    },
  });
  await runner.run();
  return { log, warnings, effects, story, ended: runner.ended, sets: setNo };
}

/** Every combination of picks, found by playing: each path extends the one before it. */
async function allPaths() {
  const paths = [];
  const walk = async (prefix) => {
    // Count the options of the next set by letting a probe play with the prefix.
    let options = null;
    const story = new Story(JSON_TEXT);
    const probe = { n: 0 };
    const deck = {
      print: async () => {}, speak: async () => {}, codeBlock: async () => {},
      choose: async (opts) => {
        if (probe.n < prefix.length) return prefix[probe.n++];
        options = opts.length;
        runner.stop();
        return -1;
      },
    };
    const runner = createRunner({
      story, deck, sleep: async () => {}, events: { wait: async () => {} },
      effects: { sound() {}, alert() {}, highlight() {}, show: async () => {}, unlock: async () => {}, recon: async () => {} },
    });
    await runner.run();
    if (options === null) { paths.push(prefix); return; }
    for (let i = 0; i < options; i++) await walk([...prefix, i]);
  };
  await walk([]);
  return paths;
}

test('every path of choices plays to the end without unknown tags or waits', async () => {
  const paths = await allPaths();
  assert.ok(paths.length >= 8, `only ${paths.length} paths through the scene`);
  const endings = new Set();
  for (const picks of paths) {
    const run = await play(picks);
    assert.equal(run.ended, true, `path ${picks} stops before the end`);
    assert.deepEqual(run.warnings, [], `path ${picks}`);
    // The set pieces happen on every path, in their order.
    const order = ['wait start:', 'recon', 'unlock chapter1', 'wait mail:line7', 'highlight true', 'wait paste:ASA-RELEASE-7F3A', 'highlight false'];
    let at = -1;
    for (const step of order) {
      const next = run.effects.indexOf(step, at + 1);
      assert.ok(next > at, `path ${picks}: "${step}" missing or out of order in ${run.effects.join(', ')}`);
      at = next;
    }
    assert.ok(run.log.some((l) => l.startsWith('oren|')), 'the developer speaks');
    assert.ok(run.log.some((l) => l.startsWith('stranger|')), 'the stranger speaks');
    assert.ok(run.log.some((l) => l.startsWith('sys-code|')), 'the wire noise runs');
    endings.add(run.log.slice(-4).join('\n'));
  }
  assert.ok(endings.size >= 2, 'the choices change how the scene ends');
});

test('the story revision comes from the global tags and choices carry no stray tags', () => {
  const story = new Story(JSON_TEXT);
  assert.equal(storyRevision(story), '2');
  assert.deepEqual(parseTags(['asa', 'pause:300', 'rev: 1']).unknown, []);
  assert.deepEqual(parseTags(['bogus']).unknown, ['bogus']);
  assert.deepEqual(parseEvent('@paste:A:B'), { kind: 'paste', arg: 'A:B' });
  assert.equal(parseEvent('I bought it.'), null);
});

test('a state saved at any stop plays on exactly as the unbroken run does', async () => {
  const picks = [2, 1, 0, 2, 1, 0];
  const whole = await play(picks);
  for (let stops = 1; stops <= 7; stops++) {
    const first = await play(picks, { stopAfterWaits: stops });
    const saved = first.story.state.ToJson();
    const resumed = new Story(JSON_TEXT);
    resumed.state.LoadJson(saved);
    // The picks already made before the stop are not asked again.
    const made = first.log.filter((l) => l.startsWith('you|')).length;
    const rest = await play(picks.slice(made), { story: resumed, before: first.log });
    assert.deepEqual(rest.log, whole.log, `resumed after stop ${stops}`);
  }
});

test('a message from line 7 opened before the story asks for it is not asked for again', async () => {
  // The mail page can be open before ASA brings the cache up; the page sets read_line7 then.
  const asked = (log) => log.some((l) => /read the message from line 7/.test(l));
  for (const picks of [[0, 0, 0], [0, 0, 1]]) {
    const early = new Story(JSON_TEXT);
    early.variablesState.$('read_line7', true);
    const run = await play(picks, { story: early });
    assert.equal(asked(run.log), false, `path ${picks}: ${run.log.join(' / ')}`);
    assert.ok(run.log.some((l) => /You read it first|You have opened the one from line 7/.test(l)), `path ${picks}: ${run.log.slice(-8).join(' / ')}`);
    assert.equal(asked((await play(picks)).log), true, 'without it the story asks');
  }
});

test('a STRING that is not exactly the code gets the stranger\'s word on what is wrong with it', () => {
  const code = 'ASA-RELEASE-7F3A';
  const cases = [
    ['QUILLMORASA-RELEASE-7F3A', 'extra'],
    ['ASA-RELEASE-7F3A ASA-RELEASE-7F3A', 'extra'],
    ['ASA-RELEASE', 'partial'],
    ['asa-release-7f3a', 'case'],
    ['HELLO', 'wrong'],
    ['ASA-RELEASE-7F3B', 'wrong'],
  ];
  for (const [value, fault] of cases) assert.equal(pasteFault(value, code), fault, value);
  const story = new Story(JSON_TEXT);
  const said = ['extra', 'partial', 'case', 'wrong'].map((why) => story.EvaluateFunction('paste_refused', [why], false));
  assert.equal(new Set(said).size, 4, 'each fault has its own answer');
  for (const line of said) assert.ok(typeof line === 'string' && line.length > 10 && line === line.toLowerCase(), `the stranger's lower-case voice: ${line}`);
});

test('a compile error names the ink file and its line', () => {
  const broken = 'Hello.\n* [one] -> nowhere_at_all\n';
  assert.throws(() => compileInk(broken, 'story/x.ink'), (err) => {
    assert.match(err.message, /^story\/x\.ink:2: /);
    assert.equal(err.problems[0].line, 2);
    return true;
  });
  assert.equal(JSON.parse(JSON_TEXT).inkVersion, 21);
});
