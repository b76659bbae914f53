// The boot subsystem's entry point, called once by page/main.js after the deck is up: the
// deck's start command runs the boot, once.
import './boot.css';
import { runBootSequence } from './boot-sequence.js';

export function initBoot() {
  const QUILL = (window.QUILL = window.QUILL || {});
  const deck = QUILL.deck;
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
      boot.finished = runBootSequence({ deck, timeScale: () => boot.timeScale }).catch((err) => {
        console.error(err);
        deck.print(`boot: ${err && err.message ? err.message : err}`, 'sys-err');
      });
      return boot.finished;
    },
  };
  QUILL.boot = boot;
  if (deck) deck.onStart(() => boot.start());
}
