// The boot subsystem: the deck's start command runs the boot, once.
import './boot.css';
import { runBootSequence } from './boot-sequence.js';
import { FRESH_CONSOLE } from './boot-script.js';

// The start-up sound's volume until the sound settings supply their own.
const FACTORY_BOOT_VOLUME = 0.75;

/**
 * deck:         the deck's API (its start command starts the boot)
 * hideGate():   takes the gate off the CRT
 * showModule:   the sidebar's module switch
 * playDegauss:  the CRT's power-up effect
 * bootVolume(): the start-up sound's volume, 0 to 1, read when the boot starts
 * afterBoot():  called once the console is up (the ambience starts there)
 * consoleReady: settles once the console behind the boot is set up (the boot hands over after it)
 * savedConsole(): what saved progress has made of the console ({ chapterOne }), read when the
 *               boot starts: the log and the readout report it
 * Returns the boot's API.
 */
export function initBoot({
  deck, hideGate, showModule, playDegauss, bootVolume = () => FACTORY_BOOT_VOLUME, afterBoot = () => {},
  consoleReady = Promise.resolve(), savedConsole = () => FRESH_CONSOLE,
}) {
  let started = false;

  const boot = {
    /** Multiplies every pause of the boot; 1 is the real pace. Set before the start command. */
    timeScale: 1,
    get started() { return started; },
    /** Resolves when the boot has finished and the console is up. */
    finished: null,
    start() {
      if (started) return boot.finished;
      started = true;
      boot.finished = runBootSequence({
        deck, hideGate, showModule, playDegauss, bootVolume, consoleReady, timeScale: () => boot.timeScale,
        state: savedConsole(),
      }).catch((err) => {
        console.error(err);
        deck.print(`boot: ${err && err.message ? err.message : err}`, 'sys-err');
      }).then(() => afterBoot());
      return boot.finished;
    },
  };
  deck.onStart(() => boot.start());
  return boot;
}
