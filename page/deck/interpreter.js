// Turns one submitted line into an action: the start command, an entry of SYS_CMDS, or a
// clear reply. Talks to the deck only through the operations it is handed, so it runs anywhere.

const START_COMMAND = 'run quill';

/** The start command is taken in any letter case, with blanks around or between its words. */
export function isStartCommand(line) {
  return String(line).trim().replace(/\s+/g, ' ').toLowerCase() === START_COMMAND;
}

/** Splits a line into the command name (lower case) and its words. */
export function parseCommand(line) {
  const words = String(line).trim().split(/\s+/).filter(Boolean);
  return { name: (words[0] || '').toLowerCase(), args: words.slice(1) };
}

/**
 * deck:     the operations replies go through (print, clear, …)
 * table:    the command table (SYS_CMDS)
 * phase():  'gate' before the boot, 'booting' while it runs, 'live' after it
 * onStart:  runs the boot when the start command arrives at the gate
 * context:  () → what commands get besides the deck (the game's API)
 */
export function createInterpreter({ deck, table, phase, onStart, context = () => ({}) }) {
  async function run(line) {
    const now = phase();
    if (isStartCommand(line)) {
      if (now === 'gate') return onStart();
      deck.print('quill: already running', 'sys-dim');
      return undefined;
    }
    const { name, args } = parseCommand(line);
    if (!name) return undefined;
    const cmd = Object.prototype.hasOwnProperty.call(table, name) ? table[name] : null;
    if (!cmd) {
      if (now === 'gate') {
        deck.print('ovsh: console locked — type run quill to begin', 'sys-err');
      } else {
        deck.print(`ovsh: command not found: ${name}`, 'sys-err');
        deck.print('type help for the list of commands', 'sys-dim');
      }
      return undefined;
    }
    if (now === 'gate' && !cmd.beforeBoot) {
      deck.print('ovsh: console locked — type run quill to begin', 'sys-err');
      return undefined;
    }
    try {
      return await cmd.run(args, { ...context(), deck, line, table, phase: now });
    } catch (err) {
      deck.print(`ovsh: ${name}: ${err && err.message ? err.message : String(err)}`, 'sys-err');
      console.error(err);
      return undefined;
    }
  }
  return { run };
}
