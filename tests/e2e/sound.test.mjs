// The sound engine: one context started by the first gesture, clicks from the
// page's controls through one listener, keys that never pile up, the ambience after the boot,
// and a page that works on without sound when the context cannot start.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate, PAGE_URL, pageReady } from './lib/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function open(init) {
  const page = await openPage(browser, { url: 'about:blank' });
  page.setDefaultTimeout(60000);
  if (init) await page.addInitScript(init);
  await page.goto(PAGE_URL);
  await pageReady(page);
  return page;
}

const status = (page) => page.evaluate(() => QUILL.sound.status());

// The boot starts once the start command has been taken, a moment after its Enter.
async function bootFinished(page, ms = 60000) {
  await page.waitForFunction(() => QUILL.boot.finished !== null, null, { timeout: ms });
  return page.evaluate((limit) => Promise.race([
    QUILL.boot.finished.then(() => 'done'),
    new Promise((r) => setTimeout(() => r('stalled'), limit)),
  ]), ms);
}

test('nothing sounds before the start command; the command starts the context', async () => {
  const page = await open();
  // The context is made while the page is idle; a gesture is what lets it sound, and the page
  // lets nothing sound while the gate stands.
  await page.waitForFunction(() => QUILL.sound.status().context !== 'waiting');
  assert.equal((await status(page)).gesture, false);
  assert.equal(await page.evaluate(() => QUILL.sound.play('click')), false, 'nothing plays before a gesture');
  await page.evaluate(() => { QUILL.boot.timeScale = 0.02; });
  await page.keyboard.type('run quill');
  await page.click('#gateLayer');
  await page.waitForFunction(() => QUILL.sound.status().gesture, null, { timeout: 8000 });
  assert.deepEqual(await page.evaluate(() => {
    const { gesture, allowed } = QUILL.sound.status();
    return { gesture, allowed, played: ['key', 'click'].map((n) => QUILL.sound.play(n)) };
  }), { gesture: true, allowed: false, played: [false, false] }, 'keys and clicks at the gate');
  assert.equal((await status(page)).scheduled, 0);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => QUILL.sound.status().context === 'running');
  assert.equal(await bootFinished(page), 'done');
  await page.waitForFunction(() => QUILL.sound.status().ambience, null, { timeout: 10000 });
  assert.deepEqual(page.errors, []);
});

test('every oscillator shape a sound uses is built while the gate stands idle, before the first key', async () => {
  // The shapes' wave tables are built on the page thread the first time an oscillator takes
  // the shape; built on a key, they hold back that key's echo.
  const page = await open(() => {
    window.__shapes = { before: new Set(), after: new Set(), lastBuilt: 0 };
    let gestured = false;
    addEventListener('keydown', () => { gestured = true; }, { capture: true });
    const desc = Object.getOwnPropertyDescriptor(OscillatorNode.prototype, 'type');
    const note = (type) => {
      window.__shapes[gestured ? 'after' : 'before'].add(type);
      window.__shapes.lastBuilt = performance.now();
    };
    Object.defineProperty(OscillatorNode.prototype, 'type', {
      ...desc,
      set(v) { note(v); desc.set.call(this, v); },
    });
    const create = BaseAudioContext.prototype.createOscillator;
    BaseAudioContext.prototype.createOscillator = function createOscillator() {
      const osc = create.call(this);
      note(osc.type);
      return osc;
    };
  });
  await page.waitForFunction(() => QUILL.sound.status().context !== 'waiting');
  // The player idles at the gate until the page has stopped building shapes.
  await page.waitForFunction(() => window.__shapes.before.size > 0 && performance.now() - window.__shapes.lastBuilt > 300, null, { timeout: 15000 });
  await page.evaluate(() => { QUILL.boot.timeScale = 0.02; });
  await page.keyboard.type('run quill');
  await page.keyboard.press('Enter');
  assert.equal(await bootFinished(page), 'done');
  await page.waitForFunction(() => QUILL.sound.status().context === 'running');
  const shapes = await page.evaluate(async () => {
    for (const name of ['click', 'key', 'choice', 'alert', 'newchapter', 'afterpaste']) QUILL.sound.play(name);
    return { before: [...window.__shapes.before], after: [...window.__shapes.after] };
  });
  assert.ok(shapes.after.length >= 2, `the sounds played used oscillators: ${shapes.after}`);
  for (const type of shapes.after) assert.ok(shapes.before.includes(type), `"${type}" was first built by a sound, not ahead of it`);
  assert.deepEqual(page.errors, []);
});

test('clicks on controls play through one listener; a spent choice and a range slider make none', async () => {
  const page = await open();
  await hideGate(page);
  await page.mouse.click(5, 5);
  await page.waitForFunction(() => QUILL.sound.status().context === 'running');
  const clicks = async (action) => {
    const before = (await status(page)).scheduled;
    await action();
    // A click's sound is scheduled as the click is handled: looked at a frame later.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    return (await status(page)).scheduled - before;
  };
  const cases = [
    ['a power switch', () => page.click('.tabswitch[data-mod="settings"]'), 1],
    ['a kit button', () => page.click('#volReset'), 1],
    ['a range slider', () => page.click('#volAmb'), 0],
    ['bare page', () => page.mouse.click(5, 5), 0],
  ];
  for (const [name, action, expected] of cases) {
    // The page switched to must be up before its button can be pressed.
    if (name === 'a kit button') await page.waitForFunction(() => document.getElementById('loadLayer').classList.contains('hidden'));
    assert.equal(await clicks(action), expected, name);
  }
  await page.evaluate(() => { QUILL.deck.choose(['one', 'two']); });
  await page.waitForSelector('#sysOut .sys-choice');
  assert.equal(await clicks(() => page.click('#sysOut .sys-choice >> nth=0')), 1, 'an open choice');
  // A spent choice takes no pointer; a click that reaches it anyway (from a script) is silent too.
  assert.equal(await clicks(() => page.$$eval('#sysOut .sys-choice', (els) => els[1].click())), 0, 'a choice already made');
  assert.deepEqual(page.errors, []);
});

test('keys never pile up: a burst of key sounds schedules one voice per 30 ms at most', async () => {
  const page = await open();
  await hideGate(page);
  await page.mouse.click(5, 5);
  await page.waitForFunction(() => QUILL.sound.status().context === 'running');
  // One key first: the first voice also sets the sound up, which on a loaded machine can itself
  // take longer than the 30 ms the burst is about.
  await page.evaluate(() => QUILL.sound.play('key'));
  await page.waitForFunction(() => QUILL.sound.status().keyReady);
  const burst = await page.evaluate(() => {
    const played = [];
    for (let i = 0; i < 50; i++) played.push(QUILL.sound.play('key'));
    return played.filter(Boolean).length;
  });
  assert.equal(burst, 1, 'fifty at once make one');
  const spaced = await page.evaluate(async () => {
    let played = 0;
    for (let i = 0; i < 10; i++) {
      if (QUILL.sound.play('key')) played++;
      // Fixed on purpose: keys typed 80 ms apart on the page's clock are what this checks.
      await new Promise((r) => setTimeout(r, 80));
    }
    return played;
  });
  assert.ok(spaced >= 8, `keys 80 ms apart all play (${spaced} of 10)`);
});

// Each breaks the audio side before the page's scripts run.
const BROKEN_AUDIO = {
  'no Web Audio at all': () => { delete window.AudioContext; delete window.webkitAudioContext; },
  'the context cannot be made (no device)': () => {
    window.AudioContext = class { constructor() { throw new DOMException('no audio device', 'NotSupportedError'); } };
  },
  'resume is refused': () => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...a) { super(...a); super.suspend(); }
      resume() { return Promise.reject(new DOMException('refused', 'NotAllowedError')); }
    };
  },
  'resume never answers': () => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...a) { super(...a); super.suspend(); }
      resume() { return new Promise(() => {}); }
    };
  },
  'media elements refuse to play as well': () => {
    window.AudioContext = class { constructor() { throw new Error('no audio'); } };
    HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('refused', 'NotAllowedError'));
  },
};

test('a context that cannot start leaves the boot, switching, the deck and the settings working', async () => {
  for (const [name, breakAudio] of Object.entries(BROKEN_AUDIO)) {
    const page = await open(breakAudio);
    await page.evaluate(() => { QUILL.boot.timeScale = 0.02; });
    await page.keyboard.type('run quill');
    await page.keyboard.press('Enter');
    assert.equal(await bootFinished(page), 'done', name);
    await page.click('.tabswitch[data-mod="settings"]');
    await page.waitForFunction(() => QUILL.sidebar.currentModule() === 'settings'
      && document.getElementById('loadLayer').classList.contains('hidden'), null, { timeout: 20000 });
    await page.click('#volClick');
    await page.keyboard.press('End');
    assert.equal(await page.textContent('#volClickLabel'), '100%', name);
    const s = await page.evaluate(() => ({
      played: ['click', 'key', 'choice', 'alert', 'afterpaste'].map((n) => QUILL.sound.play(n)),
      ambience: (QUILL.sound.startAmbience(), QUILL.sound.status().ambience),
    }));
    assert.deepEqual(s, { played: [false, false, false, false, false], ambience: false }, name);
    assert.deepEqual(page.errors, [], name);
    await page.close();
  }
});
