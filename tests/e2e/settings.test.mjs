// The settings page: its boxes and texts, the four levels (live labels, the engine's
// gains, the stored copy and what a reload or a damaged copy gives back), RESET DEFAULTS, the
// TOOLS box of chapter 1, SAVE and NEW GAME, and the DISPLAY box, which a browser tab never
// shows and which, with a host bridge, switches the window and stays truthful when the host
// refuses or does not answer; in the host, the real window.
import { test, before, after, describe } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate, pageReady, notIn, ENGINE, PAGE_URL } from './lib/browser.mjs';

const LEVELS_KEY = 'quillmor.levels.v1';
const SLIDERS = { ambience: 'volAmb', boot: 'volBoot', click: 'volClick', keypress: 'volKey' };

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

/** The page with `init` run before any of its scripts, gate off, SETTINGS on show. */
async function openSettings({ init, initArg } = {}) {
  const page = await openPage(browser, { url: 'about:blank' });
  // The page is large; a loaded machine can take a while to parse it.
  page.setDefaultTimeout(60000);
  if (init) await page.addInitScript(init, initArg);
  await page.goto(PAGE_URL);
  await pageReady(page);
  await hideGate(page);
  await page.evaluate(() => QUILL.sidebar.showModule('settings', { sequence: false }));
  await page.waitForFunction(() => [...document.querySelectorAll('.modpage[data-mod="settings"] .box:not(.hidden)')]
    .every((b) => getComputedStyle(b).opacity === '1'));
  return page;
}

function levelsShown(page) {
  return page.evaluate((sliders) => Object.fromEntries(Object.entries(sliders).map(([ch, id]) => [ch, {
    slider: Number(document.getElementById(id).value),
    label: document.getElementById(`${id}Label`).textContent,
    engine: QUILL.sound.level(ch),
  }])), SLIDERS);
}

const expectShown = (levels) => Object.fromEntries(Object.entries(levels).map(([ch, v]) => [ch, { slider: v, label: `${v}%`, engine: v }]));
const stored = (page) => page.evaluate((key) => localStorage.getItem(key), LEVELS_KEY);

/** Moves a slider with the keyboard, as a player would after clicking it. */
async function setSlider(page, id, key) {
  await page.click(`#${id}`);
  await page.keyboard.press(key);
}

describe('settings page', () => {
  test('five boxes in order with their captions, defaults, notes and the system plate', async () => {
    const page = await openSettings();
    const view = await page.evaluate(() => {
      const root = document.querySelector('.modpage[data-mod="settings"]');
      const text = (sel) => root.querySelector(sel).textContent;
      return {
        rows: root.querySelectorAll('.mrow').length,
        boxes: [...root.querySelectorAll('.mrow > .box')].map((b) => [b.querySelector('.bhd').textContent, b.id, b.classList.contains('hidden')]),
        captions: [...root.querySelectorAll('label.f')].map((l) => l.textContent),
        ranges: [...root.querySelectorAll('input[type=range]')].map((r) => [r.id, r.min, r.max, r.step, r.value]),
        reset: [text('#volReset'), root.querySelector('#volReset').classList.contains('full')],
        note: text('#volNote'),
        plate: root.querySelector('.settings-plate').innerText.split('\n'),
        plateLineHeight: parseFloat(getComputedStyle(root.querySelector('.settings-plate')).lineHeight) / parseFloat(getComputedStyle(root.querySelector('.settings-plate')).fontSize),
        tools: [text('#settingsToolsBox .mini'), text('#settingsRed3oBtn'), text('#settingsVazazBtn')],
        display: [text('#settingsDisplayBox .mini'), text('#settingsWindowModeBtn')],
        save: [text('#manualSaveBtn'), text('#newGameBtn'), text('#saveStatusMini')],
        fullButtons: [...root.querySelectorAll('.qm-btn.full')].map((b) => b.id),
        narrowest: Math.min(...[...root.querySelectorAll('.mrow > .box:not(.hidden)')].map((b) => window.QUILL.geometry.viewportRect(b).width / 1.28)),
      };
    });
    assert.equal(view.rows, 1);
    // DISPLAY shows only where there is a window to switch: in the host.
    assert.deepEqual(view.boxes, [
      ['AUDIO LEVELS', '', false], ['SYSTEM', '', false], ['TOOLS', 'settingsToolsBox', true],
      ['DISPLAY', 'settingsDisplayBox', ENGINE !== 'host'], ['SAVE', '', false],
    ]);
    assert.deepEqual(view.captions, ['AMBIENCE 38%', 'BOOT SEQUENCE 75%', 'CLICK 75%', 'KEYPRESS 75%']);
    assert.deepEqual(view.ranges, [
      ['volAmb', '0', '100', '1', '38'], ['volBoot', '0', '100', '1', '75'],
      ['volClick', '0', '100', '1', '75'], ['volKey', '0', '100', '1', '75'],
    ]);
    assert.deepEqual(view.reset, ['RESET DEFAULTS', false]);
    assert.equal(view.note, 'levels persist across sessions');
    assert.deepEqual(view.plate, [
      'QUILLMOR CIVILIAN RECOMPILE v2.0', 'OSTRAVEN-KRNL 7.7.2-MILSPEC', 'HULL: DAV ERORID OVEDEDE (DECOM. 2085)',
      'LICENSE: NATION OF CALIFORNIA / U.E.S.', 'WEAPONS INTERLOCK: STRIPPED', 'TELEMETRY: NONE — LOCAL ONLY',
    ].flatMap((line) => line), 'six lines (a line may wrap inside the box; compare the text)');
    assert.ok(Math.abs(view.plateLineHeight - 1.8) < 0.01);
    assert.deepEqual(view.tools, ['RED3O and VAZAZ now live here', 'RED3O', 'VAZAZ']);
    assert.deepEqual(view.display, [
      'fullscreen is the default. windowed mode has no title bar — drag the strip at the very top of the screen to move it.',
      'SWITCH TO WINDOWED',
    ]);
    assert.deepEqual(view.save, ['SAVE', 'NEW GAME', 'progress autosaves as you go']);
    assert.deepEqual(view.fullButtons, ['settingsRed3oBtn', 'settingsVazazBtn', 'settingsWindowModeBtn', 'manualSaveBtn', 'newGameBtn']);
    assert.ok(view.narrowest >= 150 - 0.5, `every box at least 150px wide (${view.narrowest})`);
    assert.deepEqual(page.errors, []);
  });

  test('a slider at either end shows 0% and 100%; at 0 its channel has gain 0 and schedules nothing', async () => {
    const page = await openSettings();
    for (const [ch, id] of Object.entries(SLIDERS)) {
      await setSlider(page, id, 'End');
      assert.equal(await page.textContent(`#${id}Label`), '100%', ch);
      await setSlider(page, id, 'Home');
      assert.equal(await page.textContent(`#${id}Label`), '0%', ch);
      assert.equal(await page.evaluate((c) => QUILL.sound.level(c), ch), 0, ch);
    }
    await page.waitForFunction(() => Object.values(QUILL.sound.status().gains).every((g) => g === 0), null, { timeout: 8000 }).catch(() => {});
    const status = await page.evaluate(() => QUILL.sound.status());
    assert.equal(status.context, 'running');
    assert.deepEqual(status.gains, { ambience: 0, boot: 0, click: 0, keypress: 0 });
    // Clicks on controls, effects asked for directly and the ambience: nothing is scheduled.
    await page.click('#manualSaveBtn');
    await page.click('.tabswitch[data-mod="red3o"]');
    const after = await page.evaluate(() => {
      const played = ['click', 'key', 'choice', 'alert', 'afterpaste', 'newchapter'].map((n) => QUILL.sound.play(n));
      QUILL.sound.startAmbience();
      return { played, status: QUILL.sound.status() };
    });
    assert.deepEqual(after.played, [false, false, false, false, false, false]);
    assert.equal(after.status.scheduled, 0);
    assert.equal(after.status.ambience, false);
    assert.equal(await page.evaluate(() => QUILL.sound.bootVolume()), 0);
    assert.deepEqual(page.errors, []);
  });

  test('RESET DEFAULTS puts sliders, labels, the engine and the stored levels back to 38/75/75/75', async () => {
    const page = await openSettings();
    for (const id of Object.values(SLIDERS)) await setSlider(page, id, 'Home');
    await setSlider(page, 'volKey', 'PageUp');
    assert.notDeepEqual(await levelsShown(page), expectShown({ ambience: 38, boot: 75, click: 75, keypress: 75 }));
    await page.click('#volReset');
    assert.deepEqual(await levelsShown(page), expectShown({ ambience: 38, boot: 75, click: 75, keypress: 75 }));
    assert.deepEqual(JSON.parse(await stored(page)), { ambience: 38, boot: 75, click: 75, keypress: 75 });
    // The gains glide to their levels.
    const want = (level) => (level / 100) ** (5 / 3);
    await page.waitForFunction(([a, b]) => {
      const { gains } = QUILL.sound.status();
      return Math.abs(gains.ambience - a) < 0.01 && ['boot', 'click', 'keypress'].every((ch) => Math.abs(gains[ch] - b) < 0.01);
    }, [want(38), want(75)], { timeout: 8000 }).catch(() => {});
    const gains = (await page.evaluate(() => QUILL.sound.status())).gains;
    for (const [ch, level] of Object.entries({ ambience: 38, boot: 75, click: 75, keypress: 75 })) {
      assert.ok(Math.abs(gains[ch] - want(level)) < 0.01, `${ch} gain ${gains[ch]}`);
    }
    await page.reload();
    await pageReady(page);
    assert.deepEqual(await levelsShown(page), expectShown({ ambience: 38, boot: 75, click: 75, keypress: 75 }));
  });

  test('levels set in one run are on the sliders and in the engine after a reload', async () => {
    const page = await openSettings();
    await setSlider(page, 'volAmb', 'Home');
    await setSlider(page, 'volBoot', 'End');
    await page.click('#volClick');
    await page.keyboard.press('Home');
    for (let i = 0; i < 7; i++) await page.keyboard.press('ArrowRight');
    const set = { ambience: 0, boot: 100, click: 7, keypress: 75 };
    assert.deepEqual(await levelsShown(page), expectShown(set));
    await page.reload();
    await pageReady(page);
    assert.deepEqual(await levelsShown(page), expectShown(set));
    assert.equal(await page.evaluate(() => QUILL.sound.bootVolume()), 1, 'the boot plays at the stored level');
    assert.deepEqual(page.errors, []);
  });

  test('damaged stored levels read as defaults where unusable, quietly', async () => {
    const cases = [
      ['not JSON', '{{{', { ambience: 38, boot: 75, click: 75, keypress: 75 }],
      ['a list', '[1,2,3,4]', { ambience: 38, boot: 75, click: 75, keypress: 75 }],
      ['out of range and wrong types', '{"ambience":-3,"boot":"90","click":250,"keypress":20}', { ambience: 38, boot: 75, click: 75, keypress: 20 }],
      ['half a write', '{"ambience":10,"bo', { ambience: 38, boot: 75, click: 75, keypress: 75 }],
    ];
    for (const [name, text, expected] of cases) {
      const page = await openSettings({ init: ([key, value]) => localStorage.setItem(key, value), initArg: [LEVELS_KEY, text] });
      assert.deepEqual(await levelsShown(page), expectShown(expected), name);
      assert.equal(await page.textContent('#volNote'), 'levels persist across sessions', name);
      assert.deepEqual(page.errors, [], name);
      await page.close();
    }
  });

  test('a storage that refuses writes keeps the levels for the run and says they are not kept', async () => {
    const page = await openSettings({
      init: () => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; },
    });
    await setSlider(page, 'volClick', 'Home');
    assert.deepEqual((await levelsShown(page)).click, { slider: 0, label: '0%', engine: 0 });
    assert.equal(await page.textContent('#volNote'), 'levels cannot be stored here: they last until the program closes');
    assert.deepEqual(page.errors, []);
  });

  test('in a browser tab the DISPLAY box never shows and its button does nothing', { skip: notIn({ host: 'the host lane is never a browser tab: its DISPLAY box is tested against the real window below' }) }, async () => {
    const page = await openSettings();
    const display = await page.evaluate(() => {
      const box = document.getElementById('settingsDisplayBox');
      document.getElementById('settingsWindowModeBtn').click();
      return { hidden: box.classList.contains('hidden'), shown: window.QUILL.geometry.viewportRect(box).height > 0, status: document.getElementById('settingsWindowStatus').textContent };
    });
    assert.deepEqual(display, { hidden: true, shown: false, status: '' });
  });

  test('TOOLS is absent before chapter 1; unlocking shows it for good and its buttons bring up RED3O and VAZAZ', async () => {
    const page = await openSettings();
    const visible = () => page.evaluate(() => {
      const box = document.getElementById('settingsToolsBox');
      return !box.classList.contains('hidden') && getComputedStyle(box).opacity === '1' && window.QUILL.geometry.viewportRect(box).height > 0;
    });
    assert.equal(await visible(), false);
    await page.evaluate(() => { QUILL.settings.unlockTools(); QUILL.settings.unlockTools(); });
    await page.waitForFunction(() => getComputedStyle(document.getElementById('settingsToolsBox')).opacity === '1');
    assert.equal(await visible(), true, 'shown on the open page');
    const settled = () => page.waitForFunction(() => document.getElementById('loadLayer').classList.contains('hidden'), null, { timeout: 8000 });
    await page.click('#settingsVazazBtn');
    await settled();
    assert.equal(await page.evaluate(() => QUILL.sidebar.currentModule()), 'impro');
    await page.evaluate(() => QUILL.sidebar.showModule('settings', { sequence: false }));
    await page.waitForFunction(() => getComputedStyle(document.getElementById('settingsToolsBox')).opacity === '1');
    assert.equal(await visible(), true, 'still there when the page comes back');
    await page.click('#settingsRed3oBtn');
    await settled();
    assert.equal(await page.evaluate(() => QUILL.sidebar.currentModule()), 'red3o');
    assert.deepEqual(page.errors, []);
  });

  test('SAVE says plainly that there is nothing to save; NEW GAME asks in the deck and keeps the levels', async () => {
    const page = await openSettings();
    await page.click('#manualSaveBtn');
    await page.waitForFunction(() => document.getElementById('saveStatusMini').textContent !== 'SAVING…');
    assert.equal(await page.textContent('#saveStatusMini'), 'NOT SAVED: NOTHING TO SAVE YET');

    await setSlider(page, 'volAmb', 'End');
    const choices = () => page.$$eval('#sysOut .sys-choice:not(.sys-choice-done)', (els) => els.map((e) => e.textContent));
    await page.click('#newGameBtn');
    await page.waitForFunction(() => document.querySelectorAll('#sysOut .sys-choice').length === 2);
    assert.deepEqual(await choices(), ['1. yes, start over', '2. no, keep playing']);
    assert.equal(await page.evaluate(() => document.getElementById('divura').classList.contains('focused')), true, 'the deck has the keys');
    assert.equal(await page.$eval('#newGameBtn', (b) => b.disabled), true, 'no second question while one is open');
    await page.keyboard.type('2');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.getElementById('saveStatusMini').textContent === 'NEW GAME CANCELLED');

    await page.click('#newGameBtn');
    await page.waitForFunction(() => document.querySelectorAll('#sysOut .sys-choice:not(.sys-choice-done)').length === 2);
    // A new game starts the page afresh: the gate again, no saved progress, the levels kept.
    await Promise.all([page.waitForEvent('load'), page.click('#sysOut .sys-choice:not(.sys-choice-done) >> nth=0')]);
    await pageReady(page);
    assert.equal(await page.evaluate(() => document.getElementById('gateLayer').classList.contains('hidden')), false);
    assert.equal(await page.evaluate(() => localStorage.getItem('quillmor.progress.v1.current')), null);
    await hideGate(page);
    await page.evaluate(() => QUILL.sidebar.showModule('settings', { sequence: false }));
    assert.equal(JSON.parse(await stored(page)).ambience, 100, 'the levels stay');
    assert.equal((await levelsShown(page)).ambience.label, '100%');
    assert.deepEqual(page.errors, []);
  });
});

/* global fakeHost */
// A stand-in for the desktop host's bridge, enough for the window operations the page uses.
// `fakeHost.refuse` and `fakeHost.hang` name operations to refuse or leave unanswered. In the
// desktop host the bridge itself is fixed in place, so its groups take the stand-in's operations.
function installFakeHost() {
  const state = {
    fullscreen: false, decorated: false, maximized: false, size: { width: 1600, height: 900 }, place: { x: 160, y: 90 },
    calls: [], refuse: new Set(), hang: new Set(), listeners: {},
  };
  const op = (name, apply) => (...args) => {
    state.calls.push([name, ...args]);
    if (state.hang.has(name)) return new Promise(() => {});
    if (state.refuse.has(name)) return Promise.reject(new Error(`Command window.${name} not allowed by ACL`));
    return Promise.resolve(apply(...args));
  };
  // The host's events as its bridge delivers them, to every listener of the name.
  state.emit = (name, payload) => { for (const fn of state.listeners[name] || []) fn({ event: name, id: 0, payload }); };
  window.fakeHost = state;
  const stub = {
    window: {
      setFullscreen: op('setFullscreen', (on) => { state.fullscreen = on; return null; }),
      setDecorations: op('setDecorations', (on) => { state.decorated = on; return null; }),
      isFullscreen: op('isFullscreen', () => state.fullscreen),
      isDecorated: op('isDecorated', () => state.decorated),
      isMaximized: op('isMaximized', () => state.maximized),
      innerSize: op('innerSize', () => ({ ...state.size })),
      outerPosition: op('outerPosition', () => ({ ...state.place })),
    },
    event: { listen: async (name, fn) => { (state.listeners[name] ??= []).push(fn); return () => {}; } },
  };
  if (window.__HOST__) {
    Object.assign(window.__HOST__.window, stub.window);
    Object.assign(window.__HOST__.event, stub.event);
  } else {
    window.__HOST__ = stub;
  }
}

test('DISPLAY with a host bridge: windowed and back, and truthful when the host refuses or does not answer', async () => {
  const page = await openSettings({ init: installFakeHost });
  const view = () => page.evaluate(() => ({
    shown: !document.getElementById('settingsDisplayBox').classList.contains('hidden'),
    button: document.getElementById('settingsWindowModeBtn').textContent,
    status: document.getElementById('settingsWindowStatus').textContent,
    strip: !document.getElementById('winDragHandle').classList.contains('hidden'),
    fullscreen: fakeHost.fullscreen,
    decorated: fakeHost.decorated,
  }));
  const press = async (until) => {
    const calls = await page.evaluate(() => fakeHost.calls.filter(([n]) => n.startsWith('set')).length);
    await page.click('#settingsWindowModeBtn');
    await page.waitForFunction(([u, n]) => {
      const status = document.getElementById('settingsWindowStatus').textContent;
      return fakeHost.calls.filter(([name]) => name.startsWith('set')).length > n
        && !document.getElementById('settingsWindowModeBtn').disabled && !status.endsWith('…') && status.startsWith(u);
    }, [until, calls], { timeout: 30000 });
    return view();
  };
  await page.waitForFunction(() => fakeHost.fullscreen
    && document.getElementById('settingsWindowModeBtn').textContent === 'SWITCH TO WINDOWED');
  assert.deepEqual(await view(), { shown: true, button: 'SWITCH TO WINDOWED', status: '', strip: false, fullscreen: true, decorated: false });

  assert.deepEqual(await press('windowed'), {
    shown: true, button: 'SWITCH TO FULLSCREEN', status: 'windowed: 1600 × 900 at 160, 90', strip: true, fullscreen: false, decorated: false,
  });
  assert.deepEqual(await page.evaluate(() => fakeHost.calls.filter(([n]) => n.startsWith('set')).slice(-2)),
    [['setFullscreen', false], ['setDecorations', false]], 'fullscreen off first, then the frame');

  assert.deepEqual(await press('fullscreen'), {
    shown: true, button: 'SWITCH TO WINDOWED', status: 'fullscreen', strip: false, fullscreen: true, decorated: false,
  });

  await page.evaluate(() => fakeHost.refuse.add('setFullscreen'));
  const refused = await press('could not');
  assert.equal(refused.button, 'SWITCH TO WINDOWED', 'still fullscreen, and the button says so');
  assert.equal(refused.status, 'could not leave fullscreen: Command window.setFullscreen not allowed by ACL');

  await page.evaluate(() => { fakeHost.refuse.clear(); fakeHost.hang.add('setFullscreen'); });
  const unanswered = await press('could not');
  assert.equal(unanswered.button, 'SWITCH TO WINDOWED');
  assert.equal(unanswered.status, 'could not leave fullscreen: the host did not answer');

  // Out of fullscreen, but the frame could not be taken away: the button offers the way back.
  await page.evaluate(() => { fakeHost.hang.clear(); fakeHost.refuse.add('setDecorations'); fakeHost.decorated = true; });
  const framed = await press('windowed, but');
  assert.equal(framed.button, 'SWITCH TO FULLSCREEN');
  assert.equal(framed.status, 'windowed, but the title bar stayed: Command window.setDecorations not allowed by ACL');
  assert.equal(framed.strip, false, 'a framed window moves by its title bar, not the strip');
  assert.deepEqual(page.errors, []);
});

test('the DISPLAY status follows the host\'s reports of the window moving, resizing and changing mode', async () => {
  const page = await openSettings({ init: installFakeHost });
  const status = () => page.textContent('#settingsWindowStatus');
  await page.waitForFunction(() => fakeHost.fullscreen
    && document.getElementById('settingsWindowModeBtn').textContent === 'SWITCH TO WINDOWED');
  await page.click('#settingsWindowModeBtn');
  await page.waitForFunction(() => document.getElementById('settingsWindowStatus').textContent === 'windowed: 1600 × 900 at 160, 90');

  // A drag: one report per step of the pointer, and the line read from the host once at rest.
  const reads = () => page.evaluate(() => fakeHost.calls.filter(([n]) => n === 'outerPosition').length);
  const readsBefore = await reads();
  await page.evaluate(() => {
    for (let i = 1; i <= 40; i++) {
      fakeHost.place = { x: 160 - 5 * i, y: 90 + 3.75 * i };
      fakeHost.emit('window.moved', { ...fakeHost.place });
    }
  });
  await page.waitForFunction(() => document.getElementById('settingsWindowStatus').textContent === 'windowed: 1600 × 900 at -40, 240', null, { timeout: 8000 })
    .catch(async () => assert.fail(`after the drag: ${await status()}`));
  assert.equal(await reads() - readsBefore, 1, 'one read for the whole drag');

  const cases = [
    { name: 'maximized', event: 'window.mode_changed', state: { maximized: true, size: { width: 1920, height: 1080 }, place: { x: 0, y: 0 } }, want: 'maximized: 1920 × 1080 at 0, 0', button: 'SWITCH TO FULLSCREEN' },
    { name: 'restored', event: 'window.resized', state: { maximized: false, size: { width: 1600, height: 900 }, place: { x: -40, y: 240 } }, want: 'windowed: 1600 × 900 at -40, 240', button: 'SWITCH TO FULLSCREEN' },
    { name: 'resized', event: 'window.resized', state: { size: { width: 1280, height: 720 } }, want: 'windowed: 1280 × 720 at -40, 240', button: 'SWITCH TO FULLSCREEN' },
    { name: 'fullscreen by other means', event: 'window.mode_changed', state: { fullscreen: true }, want: 'fullscreen', button: 'SWITCH TO WINDOWED' },
  ];
  for (const c of cases) {
    await page.evaluate(({ event, state }) => { Object.assign(fakeHost, state); fakeHost.emit(event, {}); }, c);
    await page.waitForFunction((want) => document.getElementById('settingsWindowStatus').textContent === want, c.want, { timeout: 8000 })
      .catch(async () => assert.fail(`${c.name}: ${await status()}`));
    assert.equal(await page.textContent('#settingsWindowModeBtn'), c.button, c.name);
  }

  assert.deepEqual(page.errors, []);
});

test('in the host DISPLAY takes the real window out of fullscreen and back, the drag strip with it', { skip: notIn({ chromium: 'drives the desktop host\'s own window' }) }, async () => {
  const page = await openSettings();
  const view = () => page.evaluate(async () => ({
    button: document.getElementById('settingsWindowModeBtn').textContent,
    status: document.getElementById('settingsWindowStatus').textContent,
    strip: !document.getElementById('winDragHandle').classList.contains('hidden'),
    fullscreen: await window.__HOST__.window.isFullscreen(),
    decorated: await window.__HOST__.window.isDecorated(),
  }));
  const press = async (status) => {
    await page.click('#settingsWindowModeBtn');
    await page.waitForFunction((want) => !document.getElementById('settingsWindowModeBtn').disabled
      && document.getElementById('settingsWindowStatus').textContent.startsWith(want), status, { timeout: 30000 })
      .catch(async () => assert.fail(`status ${status}: ${JSON.stringify(await view())}`));
    return view();
  };
  // The page asked for fullscreen as it started.
  await page.waitForFunction(async () => (await window.__HOST__.window.isFullscreen())
    && document.getElementById('settingsWindowModeBtn').textContent === 'SWITCH TO WINDOWED', null, { timeout: 8000 });
  // The host's windowed size is 1600 × 900, this screen's: leaving fullscreen keeps the view's size.
  const windowed = await press('windowed: ');
  assert.match(windowed.status, /^windowed: 1600 × 900 at \d+, \d+$/);
  assert.deepEqual({ ...windowed, status: undefined }, { button: 'SWITCH TO FULLSCREEN', status: undefined, strip: true, fullscreen: false, decorated: false });
  // The status line follows the window: moved by the window manager part way off the screen,
  // then maximized by a double press on the strip (at its new place on the screen).
  const statusIs = (want) => page.waitForFunction((w) => document.getElementById('settingsWindowStatus').textContent === w, want, { timeout: 15000 })
    .catch(async () => assert.fail(`status ${want}: ${JSON.stringify(await view())}`));
  const id = page.desktop.findWindow('QUILLMOR');
  page.desktop.xdotool('windowmove', id, '-40', '240');
  await statusIs('windowed: 1600 × 900 at -40, 240');
  page.desktop.xdotool('mousemove', '800', '246', 'click', '--repeat', '2', '--delay', '80', '1');
  await statusIs('maximized: 1600 × 900 at 0, 0');
  assert.deepEqual(await press('fullscreen'), { button: 'SWITCH TO WINDOWED', status: 'fullscreen', strip: false, fullscreen: true, decorated: false });
  assert.deepEqual(page.errors, []);
});
