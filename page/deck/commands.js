// SYS_CMDS: the deck's command table, name → entry.
//
// An entry: { summary, run(args, ctx), beforeBoot?, hidden?, available?(ctx) }
//   summary    — the line `help` prints beside the name
//   run        — called with the words after the name and the context; may be async
//   beforeBoot — usable while the console is still locked behind the gate
//   hidden     — left out of `help`
//   available  — true, or the reason the command cannot be used yet; `help` lists only what
//                can be used now, and the command itself answers with the reason
//
// The context: { deck, line, table, phase } from the deck, and from main.js the game's API
// ({ game, mail, showModule }), which is absent until the game is up.

import { NOTHING_YET } from '../kit/progress-answers.js';
import { formatTimeOfDay } from '../kit/time-of-day.js';

const ready = (ctx) => (ctx.game && ctx.game.started ? true : 'the console is still starting');
const inChapterOne = (ctx) => {
  const r = ready(ctx);
  if (r !== true) return r;
  if (ctx.game.unlocks.includes('chapter1')) return true;
  return ctx.game.chapter >= 1 ? 'offline until the reconstruction is done' : 'offline until chapter 1 begins — type start';
};

export const SYS_CMDS = {
  help: {
    summary: 'list the commands you can use now',
    beforeBoot: true,
    run(_args, ctx) {
      const { deck, table, phase } = ctx;
      const usable = Object.entries(table)
        .filter(([, cmd]) => isUsable(cmd, ctx))
        .sort(([a], [b]) => a.localeCompare(b));
      const rows = phase === 'gate' ? [['run quill', 'power up the console'], ...usable.map(([n, c]) => [n, c.summary])]
        : usable.map(([n, c]) => [n, c.summary]);
      const width = Math.max(...rows.map(([n]) => n.length)) + 2;
      deck.print('available commands:', 'sys-dim');
      for (const [name, summary] of rows) deck.printRow(`  ${name.padEnd(width)}`, summary);
      if (phase !== 'gate') deck.print('Tab completes a command · a number picks a choice', 'sys-dim');
    },
  },
  clear: {
    summary: 'clear the deck output',
    beforeBoot: true,
    run(_args, { deck }) { deck.clear(); },
  },
  start: {
    summary: 'begin chapter 1: rebuild SCENE 01',
    available: (ctx) => {
      const r = ready(ctx);
      if (r !== true) return r;
      if (ctx.game.ended) return 'SCENE 01 is complete; segment four is still damaged';
      return ctx.game.chapter >= 1 ? 'chapter 1 is already under way' : true;
    },
    run(_args, { deck, game }) {
      const began = game.start();
      if (began !== true) deck.print(`start: ${began}`, 'sys-err');
    },
  },
  asa: {
    summary: 'ask ASA, your advisor, what she makes of things',
    available: inChapterOne,
    run(_args, { deck, game }) {
      return deck.speak('asa', game.asaLine());
    },
  },
  mail: {
    summary: 'list the cached mail and open the MAIL page',
    available: inChapterOne,
    async run(_args, { deck, mail, showModule }) {
      const read = new Set(mail.readIds());
      const unread = mail.unreadCount();
      deck.print(`mail: ${mail.messages.length} cached, ${unread} unread`, 'sys-dim');
      mail.messages.forEach((m) => {
        deck.printRow(`  ${read.has(m.id) ? ' ' : '●'} `, `${m.from} — ${m.subject}${m.corrupt ? '  [damaged]' : ''}`);
      });
      await showModule('mail');
    },
  },
  status: {
    summary: 'where you are in the story and when it was last saved',
    available: ready,
    run(_args, { deck, game, mail }) {
      const s = game.status();
      // The cache and the uplink open with chapter 1's reconstruction, in a resumed game as well.
      const opened = game.unlocks.includes('chapter1');
      deck.print(`chapter:   ${s.chapter >= 1 ? s.chapter : 'prologue'}`);
      deck.print(`scene:     SCENE 01 — ${s.ended ? 'complete' : s.title || '…'}`);
      if (s.stages) deck.print(`progress:  ${'■'.repeat(s.stage)}${'□'.repeat(Math.max(0, s.stages - s.stage))} ${s.stage}/${s.stages}`);
      deck.print(`uplink:    ASA ${opened ? 'online' : 'offline'}`);
      deck.print(`mail:      ${opened ? `${mail.messages.length} cached, ${mail.unreadCount()} unread` : 'cache sealed'}`);
      deck.print(`last save: ${s.lastSaved ? formatTimeOfDay(s.lastSaved) : 'not saved yet'}`);
    },
  },
  save: {
    summary: 'save your progress now (it also saves as you go)',
    available: ready,
    async run(_args, { deck, game }) {
      const r = await game.save();
      // A failure is told by the game itself, once, whoever asked for the save.
      if (r.ok) deck.print(`save: progress saved at ${formatTimeOfDay(r.at)}`, 'sys-dim');
      else if (r.error === NOTHING_YET) deck.print('save: nothing to save yet', 'sys-dim');
    },
  },
  history: {
    summary: 'the commands you have typed',
    beforeBoot: true,
    run(_args, { deck }) {
      const past = deck.history();
      // The line that asked for the history is the newest entry; it is not part of the answer.
      if (past.length && past[past.length - 1].trim().toLowerCase() === 'history') past.pop();
      if (!past.length) { deck.print('history: nothing typed yet', 'sys-dim'); return; }
      past.forEach((line, i) => deck.print(`${String(i + 1).padStart(4)}  ${line}`));
    },
  },
};

/** Whether a command can be used now (listed by help, offered by Tab). */
export function isUsable(cmd, ctx) {
  if (cmd.hidden) return false;
  if (ctx.phase === 'gate') return Boolean(cmd.beforeBoot);
  return !cmd.available || cmd.available(ctx) === true;
}

// Every entry with an availability rule answers with its reason when it cannot run yet.
for (const [name, cmd] of Object.entries(SYS_CMDS)) {
  if (!cmd.available) continue;
  const run = cmd.run;
  cmd.run = function guarded(args, ctx) {
    const ok = cmd.available(ctx);
    if (ok !== true) { ctx.deck.print(`${name}: ${ok}`, 'sys-err'); return undefined; }
    return run.call(this, args, ctx);
  };
}

/** The names Tab may offer now. */
export function commandNames(table, ctx) {
  const names = Object.entries(table).filter(([, cmd]) => isUsable(cmd, ctx)).map(([n]) => n);
  if (ctx.phase === 'gate') names.push('run quill');
  return names.sort();
}

/**
 * Completes the command name at the start of `text`: a single match is written out with a blank
 * after it, several are taken to their longest common start; `options` lists every match.
 * Anything past the first word is left alone.
 */
export function completeLine(text, names) {
  const lead = text.match(/^\s*/)[0];
  const word = text.slice(lead.length);
  if (/\s/.test(word.replace(/^run\s+/i, 'run_'))) return { text, options: [] };
  const lower = word.toLowerCase();
  const options = names.filter((n) => n.startsWith(lower));
  if (options.length === 0) return { text, options };
  if (options.length === 1) return { text: `${lead}${options[0]} `, options };
  let common = options[0];
  for (const n of options) while (!n.startsWith(common)) common = common.slice(0, -1);
  return { text: common.length > word.length ? lead + common : text, options };
}
