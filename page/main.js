// The page's main script: brings up each subsystem in turn and hands each one what it needs
// from the others. Every subsystem lives in its own folder and is started by an init function
// that takes its dependencies as arguments and returns its API; this file is the only place
// where subsystems meet.
import { playDegauss } from './frame/index.js';
import * as kit from './kit/index.js';
import { initDeck } from './deck/index.js';
import { initRecon } from './recon/index.js';
import { initOverlays, isMenuOpen } from './overlays/index.js';
import { initSidebar } from './sidebar/index.js';
import { initBoot } from './boot/index.js';
import { initSharedBoxes } from './red3o/shared-boxes.js';
import { initRed3o, highlightString } from './red3o/index.js';
import { initVazaz } from './vazaz/index.js';
import { initSettings, readLevels } from './settings/index.js';
import { createSound, attachUiSounds } from './sound/index.js';
import { initMail } from './mail/index.js';
import { initGame } from './game/index.js';

// The stored levels reach the engine before anything can make a sound, the boot included.
const sound = createSound({ levels: readLevels() });
attachUiSounds(sound);
// Until the game keeps its own progress, SAVE says plainly that there is nothing to save.
const progress = {
  save: async () => ({ ok: false, error: 'NOTHING TO SAVE YET' }),
  newGame: async () => {},
  lastSaved: () => null,
};

kit.initSelects();
const sharedStage = initSharedBoxes();
const red3o = initRed3o();
const vazaz = initVazaz();
const mail = initMail({ sound });
const sidebar = initSidebar();
const deck = initDeck({ highlightString, isMenuOpen, sound });
const recon = initRecon({ deck, sound });
const settings = initSettings({ sound, progress, deck, showModule: sidebar.showModule });
const overlays = initOverlays({ deck });
const boot = initBoot({
  deck, hideGate: overlays.hideGate, showModule: sidebar.showModule, playDegauss, bootVolume: sound.bootVolume,
  afterBoot: sound.startAmbience,
});
initGame();
// Module code may have added selects of its own while starting.
kit.enhanceSelects();

// For tests and diagnostics only: no module reads this.
window.QUILL = Object.freeze({
  kit,
  playDegauss,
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
  ...(red3o ? { red3o, render: red3o.render } : {}),
});
