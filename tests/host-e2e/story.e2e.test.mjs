// The story inside the real host under Xvfb, played by real keys: `start` rebuilds SCENE 01, a
// typed number answers ASA, and after the window has been closed and the program started again
// the story picks up at the same place with the same choices open, and the deck says so.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { setTimeout as sleep } from 'node:timers/promises';
import { desktopForTests, latestState, stateWhere } from './lib/desktop.mjs';

const BIN = process.env.QUILLMOR_PAGE_E2E_BIN || 'build/quillmor-page-e2e';
// The page is several megabytes and the reconstruction plays on the clock: a busy machine needs
// minutes, not seconds, for either.
const SLOW = 240000;

describe('the story in the desktop host', { skip: !existsSync(BIN) && `no test build at ${BIN}` }, () => {
  const { desktop, open } = desktopForTests(BIN);


  function typeLine(id, text) {
    desktop.xdotool('windowactivate', '--sync', id);
    desktop.xdotool('type', '--delay', '40', text);
    desktop.xdotool('key', 'Return');
  }

  /** From the gate to a console whose story has printed its first stop. */
  async function boot({ host, id }, storyReady, what) {
    await stateWhere(host, (s) => s.gate, 'the gate', SLOW);
    typeLine(id, 'run quill');
    await stateWhere(host, (s) => s.consoleReady && !s.booting, 'the boot to end', SLOW);
    return stateWhere(host, storyReady, what, SLOW);
  }

  const ASA_ASKS = ["1. I bought this console. It's mine now.", '2. Nobody. I just typed start.', '3. Who were you advising, ASA?'];
  const OREN_ASKS = ['1. Who are you talking to, Oren?', '2. ASA, did you hear that?'];

  it('a story moved on by typed commands and choices resumes where it stood after a restart', async () => {
    let stood;
    const first = await open();
    try {
      const { host, id } = first;
      await boot(first, (s) => s.story.last.includes('type start when you are ready.'), 'the prologue to ask for start');
      assert.equal(latestState(host).story.resumed, false, 'a first run resumes nothing');

      typeLine(id, 'start');
      // The reconstruction plays, ASA wakes and asks who is at the keyboard.
      const asked = await stateWhere(host, (s) => s.story.choices.length === 3 && s.story.saved?.stage === 1,
        "ASA's question after the reconstruction");
      assert.deepEqual(asked.story.choices, ASA_ASKS);

      let seen = host.reports.length;
      typeLine(id, '2');
      stood = await stateWhere(host, (s) => s.story.choices.length === 2 && s.story.saved?.stage === 2,
        "Oren's question, saved", SLOW, seen);
      assert.deepEqual(stood.story.choices, OREN_ASKS);
      assert.equal(stood.story.saved.knot, 'voice_in_blue');
      assert.equal(stood.story.saved.chapter, 1);

      // The deck tells the same place the save holds.
      seen = host.reports.length;
      typeLine(id, 'status');
      await stateWhere(host, (s) => s.story.last.some((l) => /^progress: .* 2\/7$/.test(l)), 'the status readout', 60000, seen);
      await sleep(300);
      stood = latestState(host);

      desktop.xdotool('windowactivate', '--sync', id);
      desktop.xdotool('key', 'alt+F4');
      const exit = await Promise.race([first.host.exited, sleep(10000).then(() => null)]);
      assert.deepEqual(exit, { code: 0, signal: null }, 'closed the normal way');
    } finally {
      await first.host.kill();
    }

    const second = await open();
    try {
      const { host, id } = second;
      const back = await boot(second, (s) => s.story.resumed && s.story.choices.length === 2, 'the story to resume');
      assert.deepEqual(back.story.choices, OREN_ASKS, 'the same choices are open again');
      // The resumed story saves again at its first stop: the same place, a newer time.
      const place = ({ chapter, stage, knot }) => ({ chapter, stage, knot });
      assert.deepEqual(place(back.story.saved), place(stood.story.saved), 'the save stands where the first run left it');

      // The resumed story goes on from there: the second choice gets ASA's answer, and the next stop is saved.
      const seen = host.reports.length;
      typeLine(id, '2');
      const on = await stateWhere(host, (s) => s.story.saved?.stage === 3 && s.story.choices.length === 2,
        'the mail cache, the next stop', SLOW, seen);
      assert.equal(on.story.saved.knot, 'mail_cache');
    } finally {
      await second.host.kill();
    }
  });
});
