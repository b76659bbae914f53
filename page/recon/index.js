// The SCENE 01 reconstruction: an opaque layer over the CRT shows the navy masthead and its bar,
// then the chapter's title, while the deck beside it carries the verbose flood and ASA's status
// line. Called once by page/main.js; the game plays it when chapter 1 starts.
import mastheadText from './navy-logo.txt';
import { runTimeline } from '../kit/timeline.js';
import { RECON_PACE, RECON_DESC, RECON_COMMAND, RECON_FLOOD, ASA_STATUS, FLOOD_SHARE, CHAPTER } from './recon-script.js';

export const MASTHEAD_COLS = 77;
export const MASTHEAD_ROWS = 16;
export const MASTHEAD_LINES = mastheadText.replace(/\n+$/, '').split('\n').map((l) => l.padEnd(MASTHEAD_COLS));

const NO_SOUND = { play() {} };

// The flood settles before ASA reports, and she reports before the chapter comes up.
function checkScript() {
  const lastFlood = Math.max(...RECON_FLOOD.map(([at]) => at));
  if (!(lastFlood < ASA_STATUS.at && ASA_STATUS.at < RECON_PACE.chapterAt && RECON_PACE.chapterAt < RECON_PACE.end)) {
    throw new Error('recon: script out of order');
  }
}

function required(id) {
  const el = document.getElementById(id);
  if (!el) throw new Error(`recon: markup missing (#${id})`);
  return el;
}

/**
 * deck:  the deck's API (print, printBoot, typeLine, setBooting)
 * sound: the sound engine, for the new-chapter sound
 */
export function initRecon({ deck, sound = NO_SOUND } = {}) {
  if (!deck) throw new Error('recon: needs the deck');
  checkScript();
  const layer = required('reconLayer');
  const fetchView = required('reconFetchView');
  const chapterView = required('reconChapterView');
  const logo = required('reconLogo');
  const desc = required('reconDesc');
  const fill = required('reconFill');
  const header = required('chapterHeader');
  const body = required('chapterBody');

  let running = null;

  const setBar = (fraction) => { fill.style.width = `${(Math.min(1, fraction) * 100).toFixed(2)}%`; };

  function resetBar() {
    // A replay starts from empty at once instead of easing the bar backwards.
    fill.style.transition = 'none';
    setBar(0);
    void fill.offsetWidth;
    fill.style.removeProperty('transition');
  }

  // The swap hides one view before it shows the other, in the same task: no frame ever has both.
  function showView(which) {
    fetchView.classList.toggle('hidden', which !== 'fetch');
    chapterView.classList.toggle('hidden', which !== 'chapter');
  }

  // The sound engine tries the page's new-chapter media first and falls back on its own effect
  // where that has nothing to play (the desktop host holds no file at its path); it never
  // waits, and neither does the reconstruction.
  function playNewChapterSound() {
    try { sound.play('newchapter'); } catch (err) { console.error('recon: new-chapter sound', err); }
  }

  async function run(chapter) {
    const scale = () => recon.timeScale;
    logo.textContent = '';
    desc.textContent = '';
    resetBar();
    showView('fetch');
    header.textContent = chapter.header;
    body.textContent = chapter.body;
    layer.classList.remove('hidden');
    deck.setBooting(true);

    const steps = [];
    // Printed whole: the flood queues behind it in the deck, so a slow typing-out would hold
    // every line after it back from its time.
    deck.print(`~$\u00a0${RECON_COMMAND}`, 'sys-echo');
    // The masthead comes up row by row; the block keeps its full height from the first row, so
    // the stage never re-centres it while it draws.
    for (let row = 1; row <= MASTHEAD_ROWS; row++) {
      steps.push({ at: row * RECON_PACE.logoRowDelay, run: () => {
        logo.textContent = MASTHEAD_LINES.slice(0, row).join('\n') + '\n'.repeat(MASTHEAD_ROWS - row);
      } });
    }
    for (const [at, text] of RECON_DESC) steps.push({ at, run: () => { desc.textContent = text; } });
    RECON_FLOOD.forEach(([at, line], i) => steps.push({ at, run: () => {
      deck.printBoot(line);
      setBar(FLOOD_SHARE * (i + 1) / RECON_FLOOD.length);
    } }));
    steps.push({ at: ASA_STATUS.at, run: () => { deck.print(ASA_STATUS.text, 'sys-asa'); setBar(1); } });
    steps.push({ at: RECON_PACE.chapterAt, run: () => { showView('chapter'); playNewChapterSound(); } });
    steps.push({ at: RECON_PACE.end, run: () => {} });

    try {
      await runTimeline(steps, { timeScale: scale });
    } finally {
      layer.classList.add('hidden');
      showView('fetch');
      deck.setBooting(false);
    }
  }

  const recon = {
    /** Multiplies every pause; 1 is the real pace. Tests set it before play(). */
    timeScale: 1,
    /** Nominal length of the sequence at timeScale 1, in ms. */
    get length() { return RECON_PACE.end; },
    get playing() { return running !== null; },
    /**
     * Plays the reconstruction; resolves once the layer is off the CRT and the prompt is back.
     * A call while it plays joins the running one. `header` and `body` replace the chapter's texts.
     */
    play({ header: head = CHAPTER.header, body: text = CHAPTER.body } = {}) {
      if (running) return running;
      running = run({ header: head, body: text }).finally(() => { running = null; });
      return running;
    },
  };
  return recon;
}
