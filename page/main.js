// The page's main script: brings up each subsystem in turn and hands each one what it needs
// from the others. Every subsystem lives in its own folder and is started by an init function
// that takes its dependencies as arguments and returns its API; this file is the only place
// where subsystems meet.
import { playDegauss, startFlicker, startGlassGovernor, glassLevel, setGlassLevel, onGlassChange, drawingMode } from './frame/index.js';
import * as kit from './kit/index.js';
import { viewportRect } from './kit/zoom-geometry.js';
import { afterFirstPaint, runDeferredLibraries } from './kit/libraries.js';
import { attachMedia } from './kit/media.js';
import { createFileSaver } from './kit/save-file.js';
import { callWindow, inDesktopHost, listenHost } from './kit/host-window.js';
import { initDeck } from './deck/index.js';
import { initRecon } from './recon/index.js';
import { initOverlays, isMenuOpen, isGateShown } from './overlays/index.js';
import { initSidebar } from './sidebar/index.js';
import { initBoot } from './boot/index.js';
import { createStageSettings } from './stage/settings.js';
import { initStageBoxes } from './stage-boxes/index.js';
import { initRed3o, initRed3oFields, createSharedImage, highlightString } from './red3o/index.js';
import { initVazaz } from './vazaz/index.js';
import { initSettings, readLevels, pageStorage } from './settings/index.js';
import { createSound, attachUiSounds } from './sound/index.js';
import { initMail } from './mail/index.js';
import { initGame, RESUME_BOOT_SCALE } from './game/index.js';
import INK_SCENE01_JSON from '../story/scene01.ink';

// The stored levels reach the engine before anything can make a sound, the boot included.
// No sound while the gate stands: the start command is the first thing that may sound.
const sound = createSound({ levels: readLevels(), allowed: () => !isGateShown() });
attachUiSounds(sound);
// SAVE and NEW GAME act on the game's progress; the game starts after the settings page, so the
// calls are passed on to it when they come.
const progress = {
  save: () => game.save(),
  newGame: () => game.newGame(),
  lastSaved: () => game.progress.lastSaved(),
};

// First what the gate needs to paint and take typing; the libraries (3D, typefaces, loaders,
// the GIF encoder kit) are compiled and RED3O set up after the first frame, while the gate
// already stands. Nothing the gate or the deck needs waits for them; the boot waits for RED3O
// before it hands over the console.
// The media are seen only after the gate: they are given to their elements once it has painted.
afterFirstPaint().then(() => attachMedia());
// The shared stage settings and the shared image are what the two image tools have in common:
// one of each, handed to both. The stage boxes fill their method list before the custom selects
// copy it.
const sharedStage = initStageBoxes(createStageSettings());
const sharedImage = createSharedImage();
const red3oFields = initRed3oFields();
kit.initSelects();
// VAZAZ's Duotone uses RED3O's COLOR and BG colour as they are whenever it dithers.
// Every export saves through one saver: in the desktop host it hears from the host when the file
// is written.
const saver = createFileSaver({ host: '__HOST__' in window ? window.__HOST__ : null });
const vazaz = initVazaz({
  saver,
  sharedStage,
  setSharedImage: sharedImage.setSharedImage,
  duotone: red3oFields.colourPair,
});
// The game is started after the mail page, which tells it of every message read.
let game = null;
const mail = initMail({ sound, onRead: (id) => { if (game) game.mailRead(id); } });
const sidebar = initSidebar();
const deck = initDeck({ highlightString, isMenuOpen, sound });
const recon = initRecon({ deck, sound });
// The overlays come up after the settings page; the drag strip is resynced only once the player
// has switched the display mode.
const settings = initSettings({
  sound, progress, deck, showModule: sidebar.showModule, glass: { level: glassLevel, onChange: onGlassChange },
  host: { inDesktopHost, callWindow, listenHost, syncDragStrip: () => overlays.syncDragStrip() },
});
const overlays = initOverlays({ deck });
// Once the glass has stepped down to its static levels the machine is drawing in software, where
// each frame of the live view repaints its part of the screen under the glass: it is drawn at
// 30 fps there, leaving the refreshes in between to typing and the rest of the page.
const LIVE_FRAME_MS_STATIC_GLASS = 1000 / 30;
const liveFrameMs = () => (glassLevel().level >= 2 ? LIVE_FRAME_MS_STATIC_GLASS : 0);
const red3oReady = afterFirstPaint()
  .then(runDeferredLibraries)
  .then(() => initRed3o({ liveFrameMs, saver, sharedImage, sharedStage }))
  .catch((err) => { console.error(err); return null; });
const boot = initBoot({
  deck, hideGate: overlays.hideGate, showModule: sidebar.showModule, playDegauss, bootVolume: sound.bootVolume,
  afterBoot: sound.startAmbience, consoleReady: red3oReady,
  // A returning player's boot finds the console as the saved progress left it.
  savedConsole: () => {
    const saved = game.progress.resumesFrom();
    return { chapterOne: Boolean(saved && saved.unlocks.includes('chapter1')) };
  },
});
game = initGame({
  ink: window.inkjs,
  storyJson: INK_SCENE01_JSON,
  deck,
  sound,
  mail,
  recon,
  enterChapterOne: sidebar.enterChapterOne,
  unlockTools: settings.unlockTools,
  showModule: (key) => sidebar.showModule(key),
  stringField: red3oFields.stringField,
  revealStringField: red3oFields.revealStringField,
  storage: (() => { try { return window.localStorage; } catch { return null; } })(),
  showSaveStatus(text) {
    const el = document.getElementById('saveStatusMini');
    if (el) el.textContent = text;
  },
  reload: () => window.location.reload(),
  // The story's own pauses follow the deck's typing pace.
  timeScale: () => deck.timeScale,
});
deck.setCommandContext({ game, mail, showModule: sidebar.showModule });
// The start command boots the console, then the story takes over; a returning player gets a
// shorter boot.
deck.onStart(async () => {
  sound.wake();
  if (game.resuming) boot.timeScale *= RESUME_BOOT_SCALE;
  await boot.start();
  await game.begin();
});
// Module code may have added selects of its own while starting.
kit.enhanceSelects();
// Typing: a key pressed within the last TYPING_MS.
const TYPING_MS = 2000;
let lastKeyAt = -Infinity;
document.addEventListener('keydown', () => { lastKeyAt = performance.now(); }, { capture: true, passive: true });
// At the static glass levels the machine draws in software, where a dip is a whole-screen
// repaint per frame: the screens hold still there.
startFlicker([document.getElementById('divura'), document.getElementById('terminal')], {
  typing: () => performance.now() - lastKeyAt < TYPING_MS,
  allowed: () => glassLevel().level < 2,
});
// Before the first frame, so the gate is first painted with the glass this machine can draw.
startGlassGovernor({ mode: drawingMode(window.__HOST__), storage: pageStorage(), busy: sidebar.isSwitching });

// The audio back end starts while the gate stands idle rather than on the player's first key.
red3oReady.then(() => setTimeout(() => sound.prepare(), 0));

red3oReady.then((red3o) => {
  kit.enhanceSelects();
  // For tests and diagnostics only: no module reads this. Set once everything is up.
  window.QUILL = Object.freeze({
    kit,
    playDegauss,
    glass: { level: glassLevel, set: setGlassLevel },
    // Element boxes in viewport pixels in every engine, for tests that measure the zoomed console.
    geometry: { viewportRect },
    sharedStage,
    deck,
    overlays,
    sidebar,
    boot,
    sound,
    progress,
    settings,
    vazaz,
    mail,
    recon,
    game,
    ...(red3o ? { red3o, render: red3o.render } : {}),
  });
});
