// The game: the SCENE 01 story played into the deck, the things it waits for on the rest of the
// console (the start command, a paste into RED3O's STRING field, a mail being read), chapter 1's
// unlocks, and saved progress. Started once by page/main.js.
import { createRunner, parseEvent, storyRevision } from './runner.js';
import { createProgress } from './progress.js';
import { formatTimeOfDay } from '../kit/time-of-day.js';

/** How much of the deck a save keeps, so a returning player sees where they were. */
export const TRANSCRIPT_LINES = 60;
/** The boot of a returning player runs this much faster than the first one. */
export const RESUME_BOOT_SCALE = 0.3;

/**
 * Why a STRING text (blanks around it taken off) is not the code, in the story's words for it:
 * extra (the code and more), partial (a piece of it), case (its letters otherwise), wrong.
 */
export function pasteFault(value, code) {
  if (value.includes(code)) return 'extra';
  if (code.includes(value)) return 'partial';
  if (value.toUpperCase().includes(code.toUpperCase())) return 'case';
  return 'wrong';
}

const NO_SOUND = { play() {} };
const NO_RECON = { play: async () => {} };

/**
 * ink:              the ink runtime ({ Story })
 * storyJson:        the compiled story
 * deck:             the deck's API (print, speak, codeBlock, choose, alert, highlightString,
 *                   transcript, restoreTranscript, claimKeys, idle, focus)
 * sound:            the sound engine (play)
 * recon:            the reconstruction (play → Promise)
 * mail:             { unlock, readIds, restore, unreadCount, messages }
 * enterChapterOne:  the sidebar's chapter-1 phase
 * unlockTools:      the settings page's TOOLS box
 * showModule:       the module switch, by key
 * stringField:      () → RED3O's STRING field
 * revealStringField: brings the STRING field into view on the RED3O page (its TEXT source)
 * storage:          where progress is kept (localStorage)
 * showSaveStatus:   (text) → the settings page's save status line
 * reload:           starts the page afresh (NEW GAME)
 */
export function initGame({
  ink, storyJson, deck, sound = NO_SOUND, recon = NO_RECON, mail, enterChapterOne, unlockTools,
  showModule = async () => {}, stringField = () => null, revealStringField = () => {}, storage = null,
  showSaveStatus = () => {}, reload = () => {}, timeScale = () => 1,
}) {
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms * timeScale()));
  let story = new ink.Story(storyJson);
  const storyRev = storyRevision(story);
  const unlocks = new Set();
  const waiters = { start: [], paste: [], mail: [] };
  let snapshot = null;
  let runner = null;
  let begun = false;
  let saveFailing = false;
  // Where nothing can be kept, that is said once and the failures after it are not told again.
  let unsaved = false;

  const variable = (name, fallback) => {
    const v = story.variablesState.$(name);
    return v === undefined || v === null ? fallback : v;
  };

  function takeSnapshot() {
    snapshot = {
      chapter: Number(variable('chapter', 0)),
      stage: Number(variable('stage', 0)),
      ink: story.state.ToJson(),
      transcript: deck.transcript(TRANSCRIPT_LINES),
    };
  }

  const progress = createProgress({
    storage,
    storyRev,
    snapshot: () => (snapshot ? { ...snapshot, unlocks: [...unlocks], mailRead: mail.readIds() } : null),
    reload,
    onSaved(result) {
      if (result.ok) {
        showSaveStatus(`SAVED ${formatTimeOfDay(result.at)}`);
        if (saveFailing || unsaved) deck.print('save: progress saved again', 'sys-dim');
        saveFailing = false;
        unsaved = false;
      } else if (unsaved) {
        showSaveStatus(unsavedStatus);
      } else {
        showSaveStatus(`NOT SAVED: ${result.error}`);
        // One line per run of failures, not one per story step.
        if (!saveFailing) deck.print(`save: failed (${result.error}) — your last good save is kept`, 'sys-err');
        saveFailing = true;
      }
    },
  });

  // What the storage held at page start decides whether this run resumes.
  let loaded = progress.load();
  const unsavedStatus = `PROGRESS IS NOT BEING SAVED: ${loaded.reason}`;
  if (loaded.state === 'unavailable') {
    unsaved = true;
    showSaveStatus(unsavedStatus);
  }
  if (loaded.state === 'ok') {
    try {
      story.state.LoadJson(loaded.record.ink);
    } catch (err) {
      story = new ink.Story(storyJson);
      loaded = { state: 'reset', reason: 'the story could not be restored', kept: progress.setAside('the story could not be restored') };
    }
  }

  // ---- what the story waits for ----------------------------------------------------------

  function settle(kind, test) {
    const due = waiters[kind].filter((w) => test(w.arg));
    waiters[kind] = waiters[kind].filter((w) => !due.includes(w));
    due.forEach((w) => w.resolve());
  }

  // "Exactly this": the field holds the code and nothing else; blanks around it are forgiven.
  function pastedHolds(code) {
    const field = stringField();
    return Boolean(field && code && String(field.value).trim() === code);
  }

  // What the field held when it was last heard, and the last value the stranger answered.
  let heardValue = '';
  let answeredValue = '';

  /** The stranger says what is wrong with what the field holds, once for each wrong text. */
  function answerWrongPaste() {
    const field = stringField();
    if (!field || !waiters.paste.length) return;
    const value = String(field.value).trim();
    if (!value || value === answeredValue) return;
    answeredValue = value;
    let said = '';
    try {
      said = String(story.EvaluateFunction('paste_refused', [pasteFault(value, waiters.paste[0].arg)], false) || '').trim();
    } catch (err) {
      console.warn(err);
    }
    if (said) deck.speak('stranger', said).catch(() => {});
  }

  function onStringInput() {
    if (!waiters.paste.length) return;
    const field = stringField();
    const value = field ? String(field.value) : '';
    const before = waiters.paste.length;
    settle('paste', pastedHolds);
    if (waiters.paste.length < before) {
      sound.play('afterpaste');
      deck.highlightString(false);
      // The story goes on in the deck, so the keys go back there with it.
      deck.focus();
    } else if (Math.abs(value.length - heardValue.length) > 1) {
      // More than one key's worth at once is a paste (or a drop): it is answered at once; what is
      // typed key by key is answered when the field is left.
      answerWrongPaste();
    }
    heardValue = value;
  }

  const events = {
    wait(kind, arg) {
      if (!(kind in waiters)) return Promise.reject(new Error(`story waits for an unknown event: ${kind}`));
      return new Promise((resolve) => {
        if (kind === 'mail' && mail.readIds().includes(arg)) { resolve(); return; }
        if (kind === 'paste') {
          lightString(true);
          const field = stringField();
          if (field && !field.dataset.storyListening) {
            field.dataset.storyListening = '1';
            heardValue = String(field.value);
            field.addEventListener('input', onStringInput);
            field.addEventListener('change', answerWrongPaste);
          }
        }
        waiters[kind].push({ arg, resolve });
        if (kind === 'paste') onStringInput();
        // The story asks for a command: the deck is where it is typed.
        if (kind === 'start') deck.claimKeys();
      });
    },
  };

  // ---- chapter 1's unlocks -----------------------------------------------------------------

  async function unlock(name) {
    if (name !== 'chapter1') throw new Error(`story: unknown unlock ${name}`);
    // The order of the console's own telling: the sidebar changes, the tools move, the mail opens.
    enterChapterOne({ asaName: 'ASA' });
    unlockTools();
    mail.unlock();
    unlocks.add(name);
  }

  // The field the stranger lights has to be on show, or the player cannot see where to paste.
  function lightString(on) {
    if (on) revealStringField();
    deck.highlightString(on);
  }

  // What the story's tags act on; which tag does what is story-tags.js's table.
  const effects = {
    sound: (name) => sound.play(name),
    alert: () => deck.alert(),
    highlight: lightString,
    show: (key) => showModule(key),
    unlock,
    recon: () => recon.play(),
  };

  function makeRunner(onStop = () => {}) {
    return createRunner({
      story,
      deck,
      effects,
      events,
      sleep,
      warn: (msg) => console.warn(msg),
      onStep() {
        takeSnapshot();
        progress.save();
        onStop();
      },
    });
  }

  // ---- the game's own API ------------------------------------------------------------------

  function waitingFor(kind) {
    return story.currentChoices.some((c) => (parseEvent(c.text) || {}).kind === kind) && !story.canContinue;
  }

  const game = {
    progress,
    /** Whether this run continues a saved game (the boot is shortened for it). */
    get resuming() { return loaded.state === 'ok'; },
    get chapter() { return Number(variable('chapter', 0)); },
    get started() { return begun; },
    get ended() { return Boolean(runner && runner.ended); },
    get unlocks() { return [...unlocks]; },
    /** For the `start` command: true when it began chapter 1, else why not. */
    start() {
      if (!begun) return 'the console is still starting';
      if (!waitingFor('start')) return this.chapter >= 1 ? 'chapter 1 is already under way' : 'nothing to start yet';
      settle('start', () => true);
      return true;
    },
    /** Called by the mail page when a message is opened. */
    mailRead(id) {
      // The story hears of it through its own variable, where it declares one for this message.
      if (story.variablesState.$(`read_${id}`) === false) story.variablesState.$(`read_${id}`, true);
      settle('mail', (want) => want === id);
      if (begun && snapshot) progress.save();
    },
    /** What ASA says to the `asa` command, where the story stands. */
    asaLine() {
      try {
        const said = story.EvaluateFunction('asa_answer', [], false);
        return typeof said === 'string' && said.trim() ? said.trim() : '…';
      } catch (err) {
        console.warn(err);
        return 'One moment. I am mid-thought.';
      }
    },
    /** { chapter, stage, stages, title, lastSaved } for the `status` command. */
    status() {
      let title = '';
      try { title = String(story.EvaluateFunction('stage_title', [], false) || ''); } catch { /* left blank */ }
      return {
        chapter: this.chapter,
        stage: Number(variable('stage', 0)),
        stages: Number(variable('stage_count', 0)),
        title,
        lastSaved: progress.lastSaved(),
        ended: this.ended,
      };
    },
    /**
     * After the boot: say what happened to stored progress, restore a save, play the story.
     * Resolves once the story first stops for the player (or ends, or fails), so whoever hands
     * the console over knows the story can take what it has just asked for.
     */
    async begin() {
      if (begun) return;
      begun = true;
      let stopped;
      const firstStop = new Promise((resolve) => { stopped = resolve; });
      if (loaded.state === 'reset') {
        deck.print(`saved progress ${loaded.reason}: starting a new game${loaded.kept ? ' (the old data is kept aside)' : ''}`, 'sys-err');
      }
      if (loaded.state === 'unavailable') deck.print(`save: progress is not being saved (${loaded.reason})`, 'sys-err');
      if (loaded.state === 'ok' && loaded.fellBack) {
        deck.print(`saved progress: the latest save ${loaded.fellBack.reason}: resuming the one before it${loaded.fellBack.kept ? ' (the broken one is kept aside)' : ''}`, 'sys-err');
      }
      if (loaded.state === 'ok') {
        const rec = loaded.record;
        deck.print(`— resuming SCENE 01 · saved ${new Date(rec.savedAt).toLocaleString()} —`, 'sys-dim');
        deck.restoreTranscript(rec.transcript);
        mail.restore(rec.mailRead.filter((id) => typeof id === 'string'));
        for (const name of rec.unlocks) if (name === 'chapter1') await unlock(name);
        showSaveStatus(`SAVED ${formatTimeOfDay(new Date(rec.savedAt))}`);
      }
      runner = makeRunner(stopped);
      runner.run().catch((err) => {
        console.error(err);
        deck.print(`story: ${err && err.message ? err.message : err}`, 'sys-err');
      }).finally(stopped);
      await firstStop;
      // What the story asked is on show before the prompt is.
      await deck.idle();
    },
    /** SAVE / `save`. */
    save: () => progress.save(),
    /** NEW GAME: stop the story so nothing saves over the cleared progress, then start afresh. */
    async newGame() {
      if (runner) runner.stop();
      snapshot = null;
      await progress.newGame();
    },
  };
  return game;
}
