// The boot, played once after the start command: the CRT shows only the bar and, once the
// fetch has run, the emblem; the verbose log, the typed fetch command and its readout go to
// the deck and stay there.
import { bootLog, BOOT_PACE, FETCH_COMMAND, fetchRows, FRESH_CONSOLE } from './boot-script.js';
import { EMBLEM_LINES, EMBLEM_ROWS, FETCH_LOGO } from './emblem.js';
import { playStartupSound } from './startup-sound.js';
import { createTimeline, typingSchedule } from '../kit/timeline.js';

// Share of the bar that the log fills; the fetch and the emblem fill the rest.
const LOG_SHARE = 0.82;
const FETCH_SHARE = 0.9;

/**
 * deck:         the deck's API
 * timeScale:    read at every pause, so a test can speed the boot up before it starts
 * hideGate():   takes the gate off the CRT
 * showModule:   the module switch; the console comes up on RED3O
 * playDegauss:  the CRT's power-up effect
 * bootVolume(): the start-up sound's volume, 0 to 1
 * consoleReady: the boot layer stays until this has settled (the console set up behind it)
 * state:        what the console has come to ({ chapterOne }, boot-script.js), read at the start
 */
export async function runBootSequence({
  deck, timeScale, hideGate, showModule, playDegauss, bootVolume, consoleReady = Promise.resolve(), state = FRESH_CONSOLE,
}) {
  const layer = document.getElementById('bootLayer');
  const logo = document.getElementById('bootLogo');
  const fill = document.getElementById('bootFill');
  // Every pause is counted from the boot's start on the clock, so late timers on a slow
  // machine never add up: the boot lasts its nominal length at any frame rate.
  const timeline = createTimeline({ scale: timeScale });
  let due = 0;
  const wait = (ms) => timeline.at((due += ms));
  const setBar = (fraction) => { fill.style.width = `${(fraction * 100).toFixed(2)}%`; };

  hideGate();
  logo.textContent = '';
  setBar(0);
  layer.classList.remove('hidden');
  deck.setBooting(true);
  playDegauss();
  playStartupSound(bootVolume());

  const log = bootLog(state);
  try {
    for (let i = 0; i < log.length; i++) {
      const [pause, line] = log[i];
      await wait(pause);
      deck.printBoot(line);
      setBar(LOG_SHARE * (i + 1) / log.length);
    }

    await wait(BOOT_PACE.beforeFetch);
    const fetchLine = `~$\u00a0${FETCH_COMMAND}`;
    await deck.typeLine(fetchLine, 'sys-echo', { charDelay: BOOT_PACE.fetchCharDelay * timeScale() });
    due += typingSchedule(fetchLine, BOOT_PACE.fetchCharDelay).total;
    await wait(BOOT_PACE.afterFetchCommand);
    deck.printFetch({ logo: FETCH_LOGO, rows: fetchRows(performance.now(), state) });
    setBar(FETCH_SHARE);

    // The emblem comes up row by row; the block keeps its full height from the first row on,
    // so the stage never re-centres it while it draws.
    for (let row = 1; row <= EMBLEM_ROWS; row++) {
      logo.textContent = EMBLEM_LINES.slice(0, row).join('\n') + '\n'.repeat(EMBLEM_ROWS - row);
      await wait(BOOT_PACE.emblemRowDelay);
    }
    setBar(1);
    await wait(BOOT_PACE.fillToFull);
    await wait(BOOT_PACE.hold);
    await consoleReady;
  } finally {
    layer.classList.add('hidden');
    deck.setBooting(false);
  }
  await showModule('red3o', { sequence: false });
  deck.print('console ready. type help for the command list.', 'sys-dim');
}
