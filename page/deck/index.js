// The DIVURA deck: its one module API for the boot, the story runner and the command
// interpreter, and the wiring of the input line. Started once by page/main.js.
import './deck.css';
import { LineEditor } from './line-editor.js';
import { createOutput } from './output.js';
import { attachKeyboard, isTextField } from './keyboard.js';
import { createInterpreter } from './interpreter.js';
import { SYS_CMDS, completeLine, commandNames } from './commands.js';
import { captureTranscript, restoreTranscript } from './transcript.js';

const PROMPT_LEAD = '~$\u00a0';

/**
 * highlightString(on): RED3O's light on its STRING field
 * isMenuOpen():        whether the page's context menu is open (it keeps its own Escape)
 * sound:               the sound engine (a key's tick, the after-paste chirp)
 * Returns the deck's API.
 */
export function initDeck({ highlightString, isMenuOpen, sound = { play() { return false; } } }) {
  const deckEl = document.getElementById('divura');
  const outEl = document.getElementById('sysOut');
  const typedEl = document.getElementById('sysTyped');
  if (!deckEl || !outEl || !typedEl) throw new Error('deck: markup missing (#divura, #sysOut, #sysTyped)');

  const editor = new LineEditor();
  // gate: before the boot, booting: while it plays, live: after it.
  let phase = 'gate';
  let startHandler = null;
  // What the commands get besides the deck (the game's API), handed over once the game is up.
  let commandContext = {};
  // The start command's hand-over: from the boot's end until the story has reached what it asks
  // the player for, the prompt stays dead, so a command the console has just named is never
  // refused because the story has not caught up.
  let handover = null;
  let liveWhenHandedOver = false;
  // Keys typed once the boot has gone but before the story has caught up are kept on the line,
  // and an Enter among them waits for the hand-over: an eager player loses nothing.
  let submitWhenHandedOver = false;
  const typingAhead = () => liveWhenHandedOver && handover !== null;
  const state = {
    get focused() { return deckEl.classList.contains('focused'); },
    get booting() { return deckEl.classList.contains('booting') && !typingAhead(); },
    get choicesOpen() { return output.hasOpenChoices; },
  };

  const api = {
    /** Multiplies every typing-out pause; tests make it small. */
    timeScale: 1,
  };
  const output = createOutput(outEl, { timeScale: () => api.timeScale, onChoicesOpen: () => api.claimKeys() });

  const render = () => { typedEl.textContent = editor.text; };

  const interpreter = createInterpreter({
    deck: api,
    table: SYS_CMDS,
    phase: () => phase,
    context: () => commandContext,
    onStart: () => {
      if (!startHandler) { api.print('quill: boot image missing', 'sys-err'); return undefined; }
      const started = Promise.resolve(startHandler());
      handover = started;
      const release = () => {
        if (handover !== started) return;
        handover = null;
        if (!liveWhenHandedOver) return;
        deckEl.classList.remove('typing-ahead');
        api.setBooting(false);
        if (submitWhenHandedOver) {
          submitWhenHandedOver = false;
          submit();
        }
      };
      started.then(release, release);
      return started;
    },
  });

  function submit() {
    if (typingAhead()) {
      submitWhenHandedOver = true;
      return;
    }
    const line = editor.submit();
    render();
    const choice = output.offerToChoices(line);
    if (choice === 'picked') return;
    if (choice === 'invalid') {
      output.print(PROMPT_LEAD + line, 'sys-echo');
      api.print(`no choice ${line.trim()} here — pick 1 to ${output.openChoiceCount}`, 'sys-err');
      return;
    }
    output.print(PROMPT_LEAD + line, 'sys-echo').then(() => output.scrollToEnd());
    // A number typed while the story is not asking anything is an answer too early, not a command.
    if (choice === null && phase === 'live' && /^\s*\d+\s*$/.test(line)) {
      api.print('nothing to choose right now', 'sys-err');
      return;
    }
    interpreter.run(line);
  }

  // Copied as descriptors: Object.assign would freeze the getters (focused, phase) at their
  // values of this moment.
  Object.defineProperties(api, Object.getOwnPropertyDescriptors({
    // Printing.
    print: output.print,
    printRow: output.printRow,
    typeLine: output.typeLine,
    speak: output.speak,
    choose: output.choose,
    codeBlock: output.codeBlock,
    printFetch: output.printFetch,
    printBoot: output.printBoot,
    clear: output.clear,
    idle: output.idle,
    scrollToEnd: output.scrollToEnd,

    // States.
    focus() {
      // Whatever control held the keyboard lets go, so a Space or an arrow meant for the deck
      // never also presses a button or moves a slider.
      const active = document.activeElement;
      if (active && active !== document.body && typeof active.blur === 'function') active.blur();
      deckEl.classList.add('focused');
    },
    blur() {
      deckEl.classList.remove('focused');
    },
    get focused() { return state.focused; },
    /**
     * The story asks the player something: the deck takes the keys back, unless a text field of
     * the page is being edited (its typing is never cut off) or the context menu is open.
     */
    claimKeys() {
      if (state.focused || isTextField(document.activeElement) || isMenuOpen()) return;
      api.focus();
    },
    setBooting(on) {
      const handedOverNow = liveWhenHandedOver && !on && handover === null;
      liveWhenHandedOver = !on && handover !== null;
      if (liveWhenHandedOver) {
        // The boot is over; what is typed from here on waits on the line for the story.
        editor.clear();
        render();
        deckEl.classList.add('typing-ahead');
        return;
      }
      deckEl.classList.toggle('booting', on);
      if (on) phase = 'booting';
      else if (phase === 'booting') phase = 'live';
      // The prompt comes back empty, whatever was pressed while it was dead; what was typed
      // ahead during the hand-over stays.
      if (!handedOverNow) {
        editor.clear();
        submitWhenHandedOver = false;
      }
      render();
    },
    get phase() { return phase; },
    /** For a start that skips the boot (a returning player): the prompt goes live at once. */
    setLive() { phase = 'live'; deckEl.classList.remove('booting'); },
    /** Runs the pulse three times and clears itself; focus stays where it was. */
    alert() {
      deckEl.classList.remove('alert');
      void deckEl.offsetWidth;
      deckEl.classList.add('alert');
      // The animation's own promise ends the state even where no animationend arrives (a busy
      // or hidden page); a restarted pulse cancels this one, whose promise then rejects.
      const pulse = deckEl.getAnimations().find((a) => a.animationName === 'deck-alert');
      pulse?.finished.then(() => deckEl.classList.remove('alert'), () => {});
    },
    highlightString(on = true) { highlightString(on); },

    // The interpreter.
    commands: SYS_CMDS,
    onStart(fn) { startHandler = fn; },
    run: (line) => interpreter.run(line),
    setCommandContext(ctx) { commandContext = { ...ctx }; },
    /** The commands submitted so far, oldest first. */
    history: () => editor.history.slice(),
    /** Whether a set of choices is open (waiting for a pick). */
    get hasOpenChoices() { return output.hasOpenChoices; },
    transcript: (limit) => captureTranscript(outEl, limit),
    restoreTranscript: (records) => restoreTranscript(api, records),
  }));

  // Where several names fit, the first Tab that cannot go further lists them; each Tab after it,
  // with the line as that Tab left it, puts the next one in.
  let cycle = null;

  function setLine(text) {
    editor.clear();
    editor.insert(text);
    render();
  }

  /** Tab: completes the command name being typed; where several fit, they are listed, then cycled. */
  function complete() {
    if (cycle && editor.text === cycle.text) {
      cycle.at = (cycle.at + 1) % cycle.options.length;
      cycle.text = cycle.lead + cycle.options[cycle.at];
      setLine(cycle.text);
      return;
    }
    cycle = null;
    const names = commandNames(SYS_CMDS, { phase, ...commandContext });
    const { text, options } = completeLine(editor.text, names);
    if (text !== editor.text) {
      setLine(text);
    } else if (options.length > 1) {
      api.print(options.join('  '), 'sys-dim');
      cycle = { lead: text.match(/^\s*/)[0], options, at: -1, text };
    }
  }

  deckEl.addEventListener('animationend', (e) => {
    if (e.target === deckEl && e.animationName === 'deck-alert') deckEl.classList.remove('alert');
  });

  attachKeyboard(deckEl, state, isMenuOpen, {
    focus: api.focus,
    blur: api.blur,
    type(text) {
      cycle = null;
      sound.play('key');
      if (editor.insert(text)) render();
    },
    paste(text) {
      cycle = null;
      if (editor.insert(text)) render();
      sound.play('afterpaste');
    },
    backspace() {
      cycle = null;
      sound.play('key');
      if (editor.backspace()) render();
    },
    submit() {
      cycle = null;
      sound.play('key');
      submit();
    },
    complete,
    recall(dir) {
      cycle = null;
      if (dir < 0 ? editor.recallPrevious() : editor.recallNext()) render();
    },
  });

  new ResizeObserver(() => output.relayout()).observe(outEl);

  // The gate's one instruction is to type the start command, so the deck starts with the keys.
  api.focus();

  return api;
}
