// SYS_CMDS: the deck's command table, name → entry. The story adds its own entries to this same
// object when it starts; the entries here need no story.
//
// An entry: { summary, run(args, ctx), beforeBoot?, hidden? }
//   summary    — the line `help` prints beside the name
//   run        — called with the words after the name and { deck, line, table }; may be async
//   beforeBoot — usable while the console is still locked behind the gate
//   hidden     — left out of `help`

export const SYS_CMDS = {
  help: {
    summary: 'list the commands',
    beforeBoot: true,
    run(_args, { deck, table, phase }) {
      const usable = Object.entries(table)
        .filter(([, cmd]) => !cmd.hidden && (phase !== 'gate' || cmd.beforeBoot))
        .sort(([a], [b]) => a.localeCompare(b));
      const rows = phase === 'gate' ? [['run quill', 'power up the console'], ...usable.map(([n, c]) => [n, c.summary])]
        : usable.map(([n, c]) => [n, c.summary]);
      const width = Math.max(...rows.map(([n]) => n.length)) + 2;
      deck.print('available commands:', 'sys-dim');
      for (const [name, summary] of rows) deck.print(`  ${name.padEnd(width)}${summary}`);
    },
  },
  clear: {
    summary: 'clear the deck output',
    beforeBoot: true,
    run(_args, { deck }) { deck.clear(); },
  },
};
