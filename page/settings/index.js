// The SETTINGS page: the four sound levels (kept between runs), the system plate, the way to the
// tools from chapter 1 on, the display mode inside the desktop host, and SAVE / NEW GAME.
import './settings.css';
import { CHANNELS, DEFAULT_LEVELS } from '../kit/sound-channels.js';
import { callWindow, inDesktopHost, listenHost } from '../kit/host-window.js';
import { pageStorage, writeLevels } from './stored-levels.js';
import { initDisplayMode } from './display-mode.js';

export { readLevels, LEVELS_KEY, pageStorage } from './stored-levels.js';

const SLIDER_OF = { ambience: 'volAmb', boot: 'volBoot', click: 'volClick', keypress: 'volKey' };
const NOTE = 'levels persist across sessions';
const NOTE_UNSTORED = 'levels cannot be stored here: they last until the program closes';
// A save that has not answered by then is reported as failed, and SAVE can be pressed again.
const SAVE_TIMEOUT_MS = 10000;

const byId = (id) => {
  const el = document.getElementById(id);
  if (!el) throw new Error(`settings: markup missing #${id}`);
  return el;
};

const clock = (date) => [date.getHours(), date.getMinutes(), date.getSeconds()]
  .map((n) => String(n).padStart(2, '0')).join(':');

function within(promise, ms, message) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(message)), ms);
    Promise.resolve(promise).then(
      (value) => { clearTimeout(timer); resolve(value); },
      (error) => { clearTimeout(timer); reject(error); },
    );
  });
}

/**
 * sound:      the sound engine (levels are read from and set on it)
 * progress:   { save(), newGame(), lastSaved() }
 * deck:       the deck API (NEW GAME asks there)
 * showModule: the module switch
 * host:       the host's window operations and the drag strip's resync (main.js passes the
 *             overlays'; by default the kit's operations and no strip)
 * storage:    where the levels are kept (the page's storage by default)
 */
export function initSettings({
  sound,
  progress,
  deck,
  showModule,
  host = { inDesktopHost, callWindow, listenHost, syncDragStrip: async () => {} },
  storage = pageStorage(),
  glass = null,
}) {
  const note = byId('volNote');

  // --- the glass level in force (stepped down on a slow machine) ---
  if (glass) {
    const line = byId('settingsGlassLine');
    const show = ({ name, note: what }) => { line.textContent = `glass: ${name} — ${what}`; };
    show(glass.level());
    glass.onChange(show);
  }

  // --- levels ---
  const sliders = {};
  const showLevel = (ch, value) => {
    sliders[ch].value = String(value);
    byId(`${SLIDER_OF[ch]}Label`).textContent = `${value}%`;
  };
  const store = () => {
    note.textContent = writeLevels(sound.levels(), storage) ? NOTE : NOTE_UNSTORED;
  };
  for (const ch of CHANNELS) {
    const slider = byId(SLIDER_OF[ch]);
    sliders[ch] = slider;
    showLevel(ch, sound.level(ch));
    slider.addEventListener('input', () => {
      showLevel(ch, sound.setLevel(ch, Number(slider.value)));
      store();
    });
  }
  byId('volReset').addEventListener('click', () => {
    for (const ch of CHANNELS) showLevel(ch, sound.setLevel(ch, DEFAULT_LEVELS[ch]));
    store();
  });

  // --- tools ---
  const toolsBox = byId('settingsToolsBox');
  const open = (key) => { Promise.resolve(showModule(key)).catch(() => {}); };
  byId('settingsRed3oBtn').addEventListener('click', () => open('red3o'));
  byId('settingsVazazBtn').addEventListener('click', () => open('impro'));

  // --- display ---
  initDisplayMode({
    box: byId('settingsDisplayBox'),
    button: byId('settingsWindowModeBtn'),
    status: byId('settingsWindowStatus'),
    host,
  });

  // --- save and new game ---
  const saveBtn = byId('manualSaveBtn');
  const newGameBtn = byId('newGameBtn');
  const saveStatus = byId('saveStatusMini');

  saveBtn.addEventListener('click', async () => {
    if (saveBtn.disabled) return;
    saveBtn.disabled = true;
    saveStatus.textContent = 'SAVING…';
    try {
      const result = await within(progress.save(), SAVE_TIMEOUT_MS, 'NO ANSWER FROM THE SAVE');
      if (result && result.ok) {
        const at = result.at instanceof Date ? result.at : new Date();
        saveStatus.textContent = `SAVED ${clock(at)}`;
      } else {
        saveStatus.textContent = `NOT SAVED: ${result && result.error ? result.error : 'UNKNOWN FAILURE'}`;
      }
    } catch (error) {
      saveStatus.textContent = `NOT SAVED: ${error && error.message ? error.message : error}`;
    } finally {
      saveBtn.disabled = false;
    }
  });

  let asking = false;
  newGameBtn.addEventListener('click', async () => {
    if (asking) return;
    asking = true;
    newGameBtn.disabled = true;
    try {
      deck.focus();
      deck.print('start a new game? the progress so far is lost; sound levels stay as they are.', 'sys-dim');
      const picked = await deck.choose(['yes, start over', 'no, keep playing']);
      if (picked !== 0) {
        saveStatus.textContent = 'NEW GAME CANCELLED';
        return;
      }
      await progress.newGame();
      saveStatus.textContent = 'NEW GAME STARTED';
    } catch (error) {
      saveStatus.textContent = `NEW GAME FAILED: ${error && error.message ? error.message : error}`;
    } finally {
      asking = false;
      newGameBtn.disabled = false;
    }
  });

  return {
    /** Shows the TOOLS box for good (chapter 1). Safe to call more than once. */
    unlockTools() {
      toolsBox.classList.remove('hidden');
      // On a page already revealed, the new box comes up at once rather than staying invisible.
      if (toolsBox.parentElement.querySelector('.box.revealed')) toolsBox.classList.add('revealed');
    },
    toolsUnlocked() {
      return !toolsBox.classList.contains('hidden');
    },
  };
}
