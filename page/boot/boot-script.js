// What the boot prints and how long it lingers on each line. The log is written for a wide
// screen (the deck compacts its leaders); each entry carries the pause before it, in ms.
//
// The log and the readout report the console as the player left it: once chapter 1 has opened
// the cache and brought ASA up, a later boot finds them that way, never sealed and offline again.

export const BOOT_LOG = [
  [500, 'OSTRAVEN SYSTEMS  YB-8420 FIRMWARE 4.12.7 ........................................ (c) OSTRAVEN'],
  [420, 'POST: core complex ............................................................... pass'],
  [260, 'POST: memory 65536 MiB ECC ....................................................... pass'],
  [380, 'POST: CRT deflection  4:3  P4 cool-white phosphor .............................. pass'],
  [240, 'POST: DIVURA deck link (serial 0) ................................................ pass'],
  [620, 'boot: loading qk 0.1.0-ostraven from qfs0:/boot .................................. ok'],
  [380, '[    0.000000] qk: kernel 0.1.0-ostraven (civilian recompile) starting'],
  [140, '[    0.000214] qk: command line: root=qfs0 ro console=divura quiet=0'],
  [160, '[    0.001093] cpu: 8 cores online (R7 lattice, 2.40 GHz)'],
  [150, '[    0.004410] mem: 65536 MiB, 0 MiB held by firmware'],
  [300, '[    0.012877] qfs: mounting qfs0 read-only .................................... ok'],
  [520, '[    0.019004] ostraven-sec: signature check on /boot/qk ..................... SKIPPED'],
  [260, '[    0.020533] ostraven-sec: unsigned image, provenance unknown'],
  [300, '[    0.031770] crt0: 31.5 kHz horizontal, 60 Hz vertical, degauss coil armed'],
  [180, '[    0.035112] crt0: bloom stage 2, scanline mask 3px ........................ ok'],
  [200, '[    0.041009] divura: deck attached at tty/d0 ............................... ok'],
  [160, '[    0.058312] audio: start-up channel open, level from sys config'],
  [340, '[    0.102455] stage: dither / palette / crt-bake ............................ ready'],
  [220, '[    0.118020] red3o: mesh pipeline (extrude, relief, import) ................ ready'],
  [180, '[    0.121774] red3o: typeface table, 6 faces ................................ loaded'],
  [260, '[    0.133908] gif: encoder workers .......................................... 2 online'],
  [180, '[    0.140266] vazaz: dither / ascii / hex ................................... ready'],
  [420, '[    0.161300] mail: cache /var/spool/quill .................................. sealed'],
  [560, '[    0.170041] uplink: ASA (Attack and Securities Advisor) ................... OFFLINE'],
  [240, '[    0.170046] uplink: no carrier, retry deferred'],
  [380, '[  OK  ] Started ovsh session manager'],
  [160, '[  OK  ] Reached target local file systems'],
  [180, '[  OK  ] Started clock service (SESS YB-8420)'],
  [200, '[  OK  ] Reached target power switches (4 rockers)'],
  [460, '[ WARN ] Mounted /var/spool/quill ........................................ 1 archive damaged'],
  [240, '[  OK  ] Started DIVURA input service'],
  [220, '[  OK  ] Reached target console'],
  [600, 'quill: unpacking civilian recompile .............................................. 100%'],
  [420, 'quill: rurore-davarir login: root (no password) ................................ ok'],
];

// The lines that read otherwise once chapter 1 has opened the cache and the uplink, by the start
// of the fresh console's line (its timestamp); each keeps its fresh line's pause.
const CHAPTER_ONE_LINES = [
  ['[    0.161300] mail: ', '[    0.161300] mail: cache /var/spool/quill ................................ unsealed'],
  ['[    0.170041] uplink: ', '[    0.170041] uplink: ASA (Attack and Securities Advisor) .................... ONLINE'],
  ['[    0.170046] uplink: ', '[    0.170046] uplink: carrier on tty/d0, line 7 still open'],
  ['[ WARN ] Mounted /var/spool/quill', '[ WARN ] Mounted /var/spool/quill ...................................... 2 archives salvaged'],
];

/**
 * What a console has come to, from saved progress: { chapterOne } — whether chapter 1's
 * reconstruction has opened the mail cache and brought ASA up. A fresh console has not.
 */
export const FRESH_CONSOLE = Object.freeze({ chapterOne: false });

/** The boot log of a console in the given state. */
export function bootLog({ chapterOne = false } = FRESH_CONSOLE) {
  if (!chapterOne) return BOOT_LOG;
  return BOOT_LOG.map(([pause, line]) => {
    const changed = CHAPTER_ONE_LINES.find(([start]) => line.startsWith(start));
    return [pause, changed ? changed[1] : line];
  });
}

export const FETCH_COMMAND = 'ostravenfetch';

/** The readout's rows for a console in the given state; the uptime is the page's own. */
export function fetchRows(uptimeMs, { chapterOne = false } = FRESH_CONSOLE) {
  const minutes = Math.floor(uptimeMs / 60000);
  return [
    ['', 'root@rurore-davarir'],
    ['', '-------------------'],
    ['OS:', 'QUILLMOR 0.1.0 (civilian recompile)'],
    ['HOST:', 'Ostraven YB-8420 console'],
    ['KERNEL:', 'qk 0.1.0-ostraven'],
    ['UPTIME:', `${minutes} min`],
    ['SHELL:', 'ovsh 3.1'],
    ['DISPLAY:', '4:3 CRT, P4 cool-white phosphor'],
    ['TERMINAL:', 'DIVURA deck, tty/d0'],
    ['CPU:', 'R7 lattice (8) @ 2.40 GHz'],
    ['MEMORY:', '1184 MiB / 65536 MiB'],
    ['UPLINK:', chapterOne ? 'ASA online' : 'ASA offline'],
    ['MAIL:', chapterOne ? 'cache unsealed' : 'cache sealed'],
  ];
}

// Pacing of the part after the log, in ms before the time scale.
export const BOOT_PACE = {
  beforeFetch: 700,
  fetchCharDelay: 75,
  afterFetchCommand: 350,
  emblemRowDelay: 28,
  fillToFull: 1800,
  hold: 2600,
};

/** The boot's nominal length, for checking its pacing without running it. */
export function nominalBootMs({ log = BOOT_LOG, pace = BOOT_PACE, fetchCommand = FETCH_COMMAND, emblemRows = 36 } = {}) {
  const logMs = log.reduce((sum, [wait]) => sum + wait, 0);
  // The command is typed after the prompt's lead (three characters), every one a letter.
  return logMs + pace.beforeFetch + (fetchCommand.length + 3) * pace.fetchCharDelay + pace.afterFetchCommand
    + emblemRows * pace.emblemRowDelay + pace.fillToFull + pace.hold;
}
