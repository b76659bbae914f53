// The cached correspondence the SCENE 01 reconstruction turns up. Two messages were salvaged
// from the damaged archive: their damage is in the text itself (gaps, bytes that did not
// survive), and `corrupt` only keeps them from reading as clean records.
//
// A message: { id, from, to, subject, date, body, corrupt }. Ids are what saved progress
// keeps, so a message keeps its id when its text is retuned.

export const MAIL_MESSAGES = [
  {
    id: 'fleet-order',
    from: 'FLEET SYSTEMS COMMAND <fsc@navy.ues>',
    to: 'console YB-8420 (all crews)',
    subject: 'Decommissioning order YB-8420',
    date: '2085-03-02 04:10',
    corrupt: false,
    body: `ORDER FSC-85-0314 / UNCLASSIFIED AFTER STRIP

Console YB-8420 is withdrawn from fleet service at 0600 and released to Ostraven Systems for civilian recompile under the disposal contract.

Before release:
  1. Strip the weapons interlock.
  2. Take the advisor (ASA, Attack and Securities Advisor) offline.
     Do not wipe her. Legal wants the core kept for the inquiry.
  3. Seal the mail cache under the civilian key.
  4. Close every uplink line. All seven. Confirm line 7 in writing.

Crews will not discuss the events of 2085-02-26 with the contractor.

FLEET SYSTEMS COMMAND
U.E.S. NAVY`,
  },
  {
    id: 'asa-handover',
    from: 'ASA <asa@yb-8420.fleet>',
    to: 'next operator',
    subject: 'Handover notes (for whoever wakes me)',
    date: '2085-03-02 05:5\u2592',
    corrupt: true,
    body: `If you are reading this, the seal is broken and I am back on the uplink. Hello. I am ASA. I advise on attacks and on securities, and I was told to forget the first one.

Things you should know about this console:
  - it still thinks it is a warship under the civilian paint.
  - the interlock is gone. good.
  - line 7 never closed. I logged it on 02-26 and was told \u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592

[\u2592\u2592 212 bytes unrecoverable \u2592\u2592]

\u2026 so if something on line 7 asks you to type for it, ask me fi\u2592\u2592\u2592 I can't stop it. I can only tell you what it is d\u2592\u2592ng.

\u2014 A\u2592A  (core rev 9, clearance: \u2592\u2592\u2592\u2592\u2592)`,
  },
  {
    id: 'line7',
    from: '\u2592\u2592\u2592\u2592@line7 (no route)',
    to: 'whoever is at the deck',
    subject: 'can you r\u2592ad this',
    date: '\u2592\u2592\u2592\u2592-\u2592\u2592-\u2592\u2592 --:--',
    corrupt: true,
    body: `can you read this
they sealed the cache. they did not seal the wire.

i am not in the console. i am on the other end of it.
every time they recompile it i get a little further in.

\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592 [crc 7f3a != 0000] \u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592\u2592

the text field. the one they call STRING.
when it lights up, that is me holding the other side.
put what i give you in it. nothing else works from here.

don't let the advisor clo\u2592e line 7.
she will want to. she was built to.

\u2592\u2592\u2592 end of salvage \u2592\u2592\u2592`,
  },
  {
    id: 'recompile-notes',
    from: 'oren <oren@ostraven.dev>',
    to: 'recompile team',
    subject: 're: recompile notes, build 0.1.0',
    date: '2089-11-19 23:47',
    corrupt: false,
    body: `ok, status before I go home:

- the RED3O and VAZAZ toys are in. the fleet hardware renders text like it's targeting it, which honestly looks great.
- I left the navy mail spool in the image. legal said strip it. the strip tool choked on one damaged archive and I ran out of week. it's sealed. nobody will open it.
- ASA's core is still mounted read-only. she's off. probably.
- there's a process on uplink line 7 I can't kill. it isn't in any table. it answered my ping with my own name. I'm calling it a hardware echo and shipping.

if you are reading this from inside the console: hi. that means the seal broke, and that's on me. be nice to her.

\u2014 oren`,
  },
];
