// What the SCENE 01 reconstruction shows and when. Times are in ms from the start of the
// sequence, read against the clock, so a slow frame delays one line without stretching the
// whole sequence. The flood is written for a wide screen: the deck compacts its leaders.

/** How long each view stays up. */
export const RECON_PACE = {
  /** Rows of the masthead drawn one after another from the start. */
  logoRowDelay: 45,
  /** The fetch view gives way to the chapter view. */
  chapterAt: 8200,
  /** The layer comes off the CRT. */
  end: 13200,
};

export const RECON_DESC = [
  [0, 'navyfetch: reconstructing SCENE 01 from /var/spool/quill \u2014 U.E.S. NAVY fleet console image, decommissioned, recompiled for civilian use'],
  [2600, 'seal broken with the fleet key left in firmware \u2014 4 archives in the cache, 2 damaged \u2014 salvaging what still reads'],
  [5600, 'advisor core found under the civilian paint \u2014 bringing ASA up on the uplink \u2014 restoring cached correspondence'],
];

export const RECON_COMMAND = 'navyfetch --reconstruct scene01';

// The verbose flood. Each entry: [at, line].
export const RECON_FLOOD = [
  [600, 'navyfetch 2.0.3 (U.E.S. NAVY build 77, civilian strip) .................... starting'],
  [680, '[recon] target: SCENE 01  source: /var/spool/quill ............................ sealed'],
  [760, '[recon] seal: OSTRAVEN-CIV-7 laid over NAVY-FLT-2 ............................. mismatch'],
  [800, '[recon] looking for the fleet key in firmware 4.12.7 ..........................'],
  [860, '[recon]   0x0003f200  4e 41 56 59 2d 46 4c 54  2d 32 00 00 7f 3a c1 09  NAVY-FLT-2'],
  [930, '[recon]   0x0003f210  a4 5e 11 d0 00 00 00 00  00 00 00 00 9b 2e 44 f1'],
  [1000, '[recon]   0x0003f220  00 00 00 00 51 55 49 4c  4c 00 6c 69 6e 65 20 37  QUILL line 7'],
  [1150, '[recon] fleet key recovered (left behind by the recompile) ....................... ok'],
  [1300, '[recon] breaking civilian seal on /var/spool/quill ................................ ok'],
  [1480, '[spool] mail.idx ................................................................. 4 entries'],
  [1620, '[spool] archive 1/4  fleet-order.msg  1.2 KiB ..................................... ok'],
  [1760, '[spool] archive 2/4  asa-handover.msg  2.0 KiB .................................... ok'],
  [1900, '[spool] archive 3/4  line7.msg  0.9 KiB ...................... DAMAGED crc 7f3a != 0000'],
  [2040, '[spool]   salvage: 612 of 918 bytes readable, gaps marked'],
  [2180, '[spool] archive 4/4  recompile-notes.msg  1.4 KiB ................................. ok'],
  [2320, '[spool] cross-check: archive 2 references blocks owned by archive 3 ............. partial'],
  [2460, '[spool]   salvage: asa-handover.msg marked damaged, 2 gaps'],
  [2700, '[recon] scene graph: 214 nodes, 3 orphaned, 11 unsigned ............................ ok'],
  [2850, '[recon] replaying deck transcript from the fleet era ............................. skipped'],
  [3000, '[asa] advisor core image at qfs0:/opt/fleet/asa ................................. found'],
  [3140, '[asa] core: Attack and Securities Advisor, rev 9 (fleet) .......................... mounted'],
  [3280, '[asa] personality lattice 1/3 ................................................... ok'],
  [3380, '[asa] personality lattice 2/3 ................................................... ok'],
  [3480, '[asa] personality lattice 3/3 ........................................... ok (1 scar)'],
  [3640, '[asa] clearance: FLEET (revoked) -> CIVILIAN (granted) .......................... ok'],
  [3780, '[asa] weapons interlock .................................................... absent'],
  [3920, '[asa] memory: 19 years dormant, clock skew corrected ............................. ok'],
  [4100, '[uplink] carrier on tty/d0 ........................................................ up'],
  [4240, '[uplink] line 1 ASA  line 2 -  line 3 -  line 4 -  line 5 -  line 6 -  line 7 ?'],
  [4380, '[uplink] line 7: foreign process holding the wire ....................... cannot end'],
  [4520, '[uplink] line 7: source unknown, no route back ......................... left open'],
  [4700, '[recon] module mail (cached correspondence) ..................................... restored'],
  [4840, '[recon] power bank: mail switch ........................................... wired'],
  [4980, '[recon] power bank: red3o, vazaz -> sys config / TOOLS ....................... moved'],
  [5120, '[recon] ovsh: command asa ....................................................... added'],
  [5260, '[recon] ovsh: command mail ...................................................... added'],
  [5400, '[recon] portrait panel: cover lifted ............................................ ok'],
  [5600, '[recon] integrity: 2 of 4 archives clean, 2 salvaged with gaps ................... accepted'],
  [5780, '[recon] writing scene 01 to the deck ................................................'],
  [5900, '[recon]   10%  20%  30%  40%  50%  60%  70%  80%  90%  100%'],
  [6150, '[recon] SCENE 01 rebuilt ........................................................... ok'],
];

/** ASA's status line: printed whole, once the flood has settled. */
export const ASA_STATUS = { at: 6700, text: 'ASA // STATUS: ONLINE \u2014 advisor core 3/3 \u2014 clearance civilian \u2014 watching line 7' };

/** The bar's share at the moment the last flood line prints; the rest fills up to the swap. */
export const FLOOD_SHARE = 0.9;

export const CHAPTER = {
  header: 'CHAPTER 1 \u2014 THE SEALED CACHE',
  body: 'The civilian recompile was never meant to remember what it used to be. Under the paint the '
    + 'console still keeps its navy spool: mail nobody was cleared to read, an advisor nobody switched off, '
    + 'and a line that somebody, somewhere, is still holding open.',
};
