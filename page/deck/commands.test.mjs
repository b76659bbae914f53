// Tab completion of command names and the rule that decides what `help` and Tab offer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { completeLine, commandNames, SYS_CMDS } from './commands.js';

const NAMES = Object.keys(SYS_CMDS).sort();
const VISIBLE = NAMES.filter((n) => !SYS_CMDS[n].hidden);
// The commands that come with chapter 1's unlock (and `start` goes).
const WITH_CHAPTER_ONE = ['asa', 'mail'];

test('Tab completes a unique start, stops at the common start of several, leaves the rest alone', () => {
  const cases = [
    ['as', 'asa ', ['asa']],
    ['st', 'sta', ['start', 'status']],
    ['sta', 'sta', ['start', 'status']],
    ['STAR', 'start ', ['start']],
    ['h', 'h', ['help', 'history']],
    ['hi', 'history ', ['history']],
    ['  ma', '  mail ', ['mail']],
    ['zz', 'zz', []],
    ['', '', NAMES],
    ['mail extra', 'mail extra', []],
  ];
  for (const [typed, text, options] of cases) {
    assert.deepEqual(completeLine(typed, NAMES), { text, options }, JSON.stringify(typed));
  }
  assert.deepEqual(completeLine('ru', ['clear', 'help', 'history', 'run quill']), { text: 'run quill ', options: ['run quill'] });
});

test('before the game is up only the gate commands are offered; chapter 1 adds asa and mail', () => {
  const game = (chapterOne) => ({ started: true, chapter: chapterOne ? 1 : 0, unlocks: chapterOne ? ['chapter1'] : [] });
  const gate = commandNames(SYS_CMDS, { phase: 'gate' });
  assert.deepEqual(gate, [...VISIBLE.filter((n) => SYS_CMDS[n].beforeBoot), 'run quill'].sort());
  assert.ok(gate.includes('help') && !gate.includes('start'), gate.join(' '));
  assert.deepEqual(commandNames(SYS_CMDS, { phase: 'live', game: game(false) }), VISIBLE.filter((n) => !WITH_CHAPTER_ONE.includes(n)));
  assert.deepEqual(commandNames(SYS_CMDS, { phase: 'live', game: game(true) }), VISIBLE.filter((n) => n !== 'start'));
});

test('a command that is not available yet says why instead of running', async () => {
  const printed = [];
  const deck = { print: (t, k) => printed.push([k, t]) };
  await SYS_CMDS.asa.run([], { deck, phase: 'live', game: { started: true, chapter: 0, unlocks: [] } });
  await SYS_CMDS.mail.run([], { deck, phase: 'live', game: { started: false, unlocks: [] } });
  // Between `start` and the end of the reconstruction chapter 1 has begun but nothing is unlocked.
  await SYS_CMDS.asa.run([], { deck, phase: 'live', game: { started: true, chapter: 1, unlocks: [] } });
  await SYS_CMDS.start.run([], { deck, phase: 'live', game: { started: true, chapter: 1, ended: true, unlocks: ['chapter1'] } });
  assert.deepEqual(printed, [
    ['sys-err', 'asa: offline until chapter 1 begins — type start'],
    ['sys-err', 'mail: the console is still starting'],
    ['sys-err', 'asa: offline until the reconstruction is done'],
    ['sys-err', 'start: SCENE 01 is complete; segment four is still damaged'],
  ]);
});
