import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createInterpreter, isStartCommand, parseCommand } from './interpreter.js';
import { SYS_CMDS } from './commands.js';

// The deck's print/clear, recorded as the interpreter calls them; a row is recorded as its line.
function recordingDeck() {
  const lines = [];
  return {
    lines,
    print: (text, kind = '') => lines.push([kind, text]),
    printRow: (lead, text, kind = '') => lines.push([kind, lead + text]),
    clear: () => lines.splice(0),
  };
}

function setup(phase = 'live', table = SYS_CMDS) {
  const deck = recordingDeck();
  let starts = 0;
  const interp = createInterpreter({ deck, table, phase: () => phase, onStart: () => { starts += 1; } });
  return { deck, interp, starts: () => starts };
}

test('the start command ignores letter case and blanks', () => {
  for (const line of ['run quill', 'RUN QUILL', '  Run Quill  ', 'run\t  quill', '\nrun quill\n']) {
    assert.equal(isStartCommand(line), true, JSON.stringify(line));
  }
  for (const line of ['runquill', 'run quill now', 'run', 'run quil', '']) {
    assert.equal(isStartCommand(line), false, JSON.stringify(line));
  }
});

test('parseCommand splits the name from its words', () => {
  assert.deepEqual(parseCommand('  HELP  me now '), { name: 'help', args: ['me', 'now'] });
  assert.deepEqual(parseCommand('   '), { name: '', args: [] });
});

test('the start command boots only from the gate', async () => {
  const gate = setup('gate');
  await gate.interp.run(' Run QUILL ');
  assert.equal(gate.starts(), 1);
  const live = setup('live');
  await live.interp.run('run quill');
  assert.equal(live.starts(), 0);
  assert.deepEqual(live.deck.lines, [['sys-dim', 'quill: already running']]);
});

test('help lists every visible command, and what is usable at the gate', async () => {
  const table = { ...SYS_CMDS, secret: { summary: 'x', hidden: true, run() {} }, story: { summary: 'begin chapter 1', run() {} } };
  const live = setup('live', table);
  await live.interp.run('help');
  const text = live.deck.lines.map(([, t]) => t).join('\n');
  const escape = (t) => t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  // What is usable at any time is listed with its summary beside it.
  for (const [name, cmd] of Object.entries(SYS_CMDS).filter(([, c]) => c.beforeBoot && !c.hidden)) {
    assert.match(text, new RegExp(`${name}\\s+${escape(cmd.summary)}`), name);
  }
  assert.match(text, /story\s+begin chapter 1/);
  assert.doesNotMatch(text, /secret/);
  assert.doesNotMatch(text, /run quill/);

  const gate = setup('gate', table);
  await gate.interp.run('HELP');
  const gateText = gate.deck.lines.map(([, t]) => t).join('\n');
  assert.match(gateText, /run quill/);
  assert.doesNotMatch(gateText, /^\s*story\b/m, 'a command not yet usable is not listed (history is)');
});

test('clear empties the output', async () => {
  const { deck, interp } = setup('live');
  deck.print('old');
  await interp.run('clear');
  assert.deepEqual(deck.lines, []);
});

test('clear replies to what cannot run', async () => {
  const cases = [
    ['live', 'frobnicate --now', [['sys-err', 'ovsh: command not found: frobnicate'], ['sys-dim', 'type help for the list of commands']]],
    ['live', 'toString', [['sys-err', 'ovsh: command not found: tostring'], ['sys-dim', 'type help for the list of commands']]],
    ['gate', 'frobnicate', [['sys-err', 'ovsh: console locked — type run quill to begin']]],
    ['live', '   ', []],
  ];
  for (const [phase, line, expected] of cases) {
    const { deck, interp } = setup(phase);
    await interp.run(line);
    assert.deepEqual(deck.lines, expected, `${phase}: ${line}`);
  }
});

test('a command that fails reports it instead of dying', async () => {
  const table = { boom: { summary: '', async run() { throw new Error('relay offline'); } } };
  const { deck, interp } = setup('live', table);
  const origError = console.error;
  console.error = () => {};
  try { await interp.run('boom'); } finally { console.error = origError; }
  assert.deepEqual(deck.lines, [['sys-err', 'ovsh: boom: relay offline']]);
});
