// The page's main script: brings up each subsystem in turn. Every subsystem lives in its own
// folder; this file only decides the order in which they start.
import { playDegauss } from './frame/index.js';
import * as kit from './kit/index.js';
import { initDeck } from './deck/index.js';
import { initRecon } from './recon/index.js';
import { initOverlays } from './overlays/index.js';
import { initSidebar } from './sidebar/index.js';
import { initBoot } from './boot/index.js';
import { initSharedBoxes } from './stage/shared-boxes.js';
import { initRed3o } from './red3o/index.js';
import { initVazaz } from './vazaz/index.js';
import { initSettings } from './settings/index.js';
import { initMail } from './mail/index.js';
import { initGame } from './game/index.js';

// A handle for diagnostics and tests; subsystems add their public operations to it.
const QUILL = (window.QUILL = window.QUILL || {});
QUILL.kit = kit;
QUILL.playDegauss = playDegauss;

kit.initSelects();
initSharedBoxes();
initRed3o();
QUILL.vazaz = initVazaz();
initSettings();
QUILL.mail = initMail();
initSidebar();
const deck = initDeck();
QUILL.recon = initRecon({ deck });
initOverlays();
initBoot();
initGame();
// Module code may have added selects of its own while starting.
kit.enhanceSelects();
