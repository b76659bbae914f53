// The window-level overlays: the gate over the CRT, the page's own context menu and the drag
// strip, which follows the desktop host's window mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { launchBrowser, openPage, hideGate, pageReady, notIn, ENGINE, PAGE_URL } from './lib/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const PHOS = 'rgb(238, 241, 255)';

/** Adds two text fields of our own to the shown module page, so the tests do not depend on its controls. */
async function addFields(page) {
  await page.evaluate(() => {
    const host = document.querySelector('#tbody > .modpage[data-mod="red3o"]');
    const wrap = document.createElement('div');
    wrap.id = 'fixtureFields';
    wrap.innerHTML = '<input type="text" id="fieldA" value="hello phosphor"><input type="text" id="fieldB" value=""><input type="text" id="fieldRO" value="read only" readonly>';
    host.prepend(wrap);
    window.__inputs = 0;
    document.getElementById('fieldB').addEventListener('input', () => { window.__inputs += 1; });
  });
}

/** The centre of an element in viewport pixels (where a pointer lands on it), under the console's zoom too. */
async function centreOf(page, selector) {
  const r = await page.$eval(selector, (el) => { const b = window.QUILL.geometry.viewportRect(el); return { x: b.x + b.width / 2, y: b.y + b.height / 2 }; });
  return [r.x, r.y];
}

/** Right-clicks at (x, y) and reports the menu and whether the web view's own menu was cancelled. */
async function rightClick(page, x, y) {
  await page.evaluate(() => {
    window.__prevented = null;
    // Added last, in the bubbling phase at the window: it sees the event after every handler.
    window.addEventListener('contextmenu', (e) => { window.__prevented = e.defaultPrevented; }, { once: true });
  });
  await page.mouse.click(x, y, { button: 'right' });
  return page.evaluate(() => {
    const menu = document.getElementById('quillContextMenu');
    const r = menu.getBoundingClientRect();
    return {
      open: !menu.classList.contains('hidden'),
      prevented: window.__prevented,
      rect: { left: r.left, top: r.top, right: r.right, bottom: r.bottom },
      items: Object.fromEntries([...menu.querySelectorAll('.cm-item')].map((el) => [el.textContent, !el.classList.contains('disabled')])),
    };
  });
}

const menuOpen = (page) => page.evaluate(() => !document.getElementById('quillContextMenu').classList.contains('hidden'));

test('the gate covers the CRT at load; a click leaves it, the typed start command takes it away', async () => {
  const page = await openPage(browser, { width: 1600, height: 900 });
  const gate = await page.evaluate(() => {
    const g = document.getElementById('gateLayer');
    const crt = window.QUILL.geometry.viewportRect(document.getElementById('terminal'));
    const r = window.QUILL.geometry.viewportRect(g);
    const prompt = g.querySelector('.gate-prompt');
    const b = prompt.querySelector('b');
    const cs = getComputedStyle(g);
    const ps = getComputedStyle(prompt);
    const bs = getComputedStyle(b);
    return {
      covers: [r.x - crt.x, r.y - crt.y, r.width - crt.width, r.height - crt.height].every((d) => Math.abs(d) < 0.5),
      shown: cs.display !== 'none',
      z: cs.zIndex,
      bg: cs.backgroundColor,
      text: prompt.textContent,
      command: b.textContent,
      weight: bs.fontWeight,
      underline: bs.textDecorationLine,
      animation: [ps.animationName, ps.animationDuration, ps.animationIterationCount],
      // The frame edge (65) stays lit above the gate (60).
      edgeAbove: Number(getComputedStyle(document.querySelector('#terminal .frame-edge')).zIndex) > Number(cs.zIndex),
    };
  });
  assert.deepEqual(gate, {
    covers: true, shown: true, z: '60', bg: 'rgb(0, 0, 0)',
    text: 'TYPE run quill TO BEGIN', command: 'run quill', weight: '800', underline: 'underline',
    animation: ['flicker', '3s', 'infinite'], edgeAbove: true,
  });

  // A click on the gate starts nothing; the keyboard goes to the deck, where the command is typed.
  await page.evaluate(() => window.QUILL.deck.blur());
  const [gx, gy] = await centreOf(page, '#gateLayer');
  await page.mouse.click(gx, gy);
  await page.waitForFunction(() => document.getElementById('divura').classList.contains('focused'), null, { timeout: 8000 }).catch(() => {});
  const afterClick = await page.evaluate(() => ({
    gate: !document.getElementById('gateLayer').classList.contains('hidden'),
    boot: !document.getElementById('bootLayer').classList.contains('hidden'),
    deckFocused: document.getElementById('divura').classList.contains('focused'),
  }));
  assert.deepEqual(afterClick, { gate: true, boot: false, deckFocused: true });

  // A sped-up boot may be over before a check could look: its start is recorded as it happens.
  await page.evaluate(() => {
    window.QUILL.boot.timeScale = 0.02;
    window.__bootSeen = false;
    const seen = () => {
      if (!document.getElementById('bootLayer').classList.contains('hidden')
        || document.getElementById('divura').classList.contains('booting')) window.__bootSeen = true;
    };
    const watch = new MutationObserver(seen);
    for (const id of ['bootLayer', 'divura']) watch.observe(document.getElementById(id), { attributes: true, attributeFilter: ['class'] });
  });
  await page.keyboard.type('run quill');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.getElementById('gateLayer').classList.contains('hidden'), null, { timeout: 8000 });
  await page.waitForFunction(() => window.__bootSeen, null, { timeout: 8000 }).catch(() => {});
  assert.equal(await page.evaluate(() => window.__bootSeen), true, 'the boot has started');
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('hideGate and showGate take the gate away and bring it back', async () => {
  const page = await openPage(browser);
  const states = await page.evaluate(() => {
    const shown = () => getComputedStyle(document.getElementById('gateLayer')).display !== 'none';
    const seen = [shown()];
    window.QUILL.overlays.hideGate();
    seen.push(shown());
    window.QUILL.overlays.showGate();
    seen.push(shown());
    return seen;
  });
  assert.deepEqual(states, [true, false, true]);
  await page.close();
});

test('a right-click anywhere opens the page\'s own menu, with the items that make sense there', async () => {
  const page = await openPage(browser, { width: 1600, height: 900 });
  await hideGate(page);
  await addFields(page);
  // The selection is made just before the right-click on it: a right-click that gives an
  // unfocused field the focus puts the caret where it lands in WebKit.
  const selectAndAim = async () => {
    await page.evaluate(() => { const f = document.getElementById('fieldA'); f.focus(); f.select(); });
    return centreOf(page, '#fieldA');
  };
  const places = [
    { name: 'console', at: () => centreOf(page, '.sb-hd'), want: { COPY: false, PASTE: false, 'SELECT ALL': false } },
    { name: 'text field with a selection', at: selectAndAim, want: { COPY: true, PASTE: true, 'SELECT ALL': true } },
    { name: 'empty text field', at: () => centreOf(page, '#fieldB'), want: { COPY: false, PASTE: true, 'SELECT ALL': false } },
    { name: 'read-only field', at: () => centreOf(page, '#fieldRO'), want: { COPY: false, PASTE: false, 'SELECT ALL': true } },
    { name: 'black margin', at: async () => [20, 450], want: { COPY: false, PASTE: false, 'SELECT ALL': false } },
    { name: 'DIVURA deck', at: () => centreOf(page, '#divura'), want: { COPY: false, PASTE: false, 'SELECT ALL': false } },
  ];
  for (const place of places) {
    const [x, y] = await place.at();
    const menu = await rightClick(page, x, y);
    assert.equal(menu.open, true, `${place.name}: menu open`);
    assert.equal(menu.prevented, true, `${place.name}: the web view's menu is cancelled`);
    assert.deepEqual(Object.keys(menu.items), ['COPY', 'PASTE', 'SELECT ALL', 'FOCUS DIVURA'], place.name);
    const { 'FOCUS DIVURA': _, ...clipboardItems } = menu.items;
    assert.deepEqual(clipboardItems, place.want, place.name);
    assert.ok(Math.abs(menu.rect.left - x) < 1 && Math.abs(menu.rect.top - y) < 1, `${place.name}: opens at the pointer`);
    await page.keyboard.press('Escape');
    assert.equal(await menuOpen(page), false, `${place.name}: Escape closes it`);
  }
  // Drawn at its own size above everything, the drag strip included.
  await rightClick(page, 200, 200);
  const look = await page.evaluate(() => {
    const menu = document.getElementById('quillContextMenu');
    const item = menu.querySelector('.cm-item');
    return { z: getComputedStyle(menu).zIndex, font: getComputedStyle(item).fontSize, inConsole: Boolean(menu.closest('.deck')), minWidth: menu.getBoundingClientRect().width >= 110 };
  });
  assert.deepEqual(look, { z: '10000', font: '8.5px', inConsole: false, minWidth: true });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('disabled items stay plain under the pointer with the arrow and do nothing; enabled ones invert', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  await page.evaluate(() => window.QUILL.deck.blur());
  // On the CRT's content column, clear of the deck (a press on the deck would take the keys).
  await rightClick(page, 800, 300);
  const item = (label) => `#quillContextMenu .cm-item >> text="${label}"`;
  const lookOf = (label) => page.$eval(item(label), (el) => {
    const cs = getComputedStyle(el);
    return { bg: cs.backgroundColor, color: cs.color, cursor: cs.cursor, opacity: cs.opacity };
  });
  await page.hover(item('COPY'));
  assert.deepEqual(await lookOf('COPY'), { bg: 'rgba(0, 0, 0, 0)', color: PHOS, cursor: 'default', opacity: '0.35' });
  await page.click(item('COPY'), { force: true });
  assert.equal(await menuOpen(page), true, 'a disabled item does not even close the menu');
  await page.hover(item('FOCUS DIVURA'));
  assert.deepEqual(await lookOf('FOCUS DIVURA'), { bg: PHOS, color: 'rgb(0, 0, 0)', cursor: 'pointer', opacity: '1' });
  await page.close();
});

test('the menu stays inside the viewport wherever it opens', async () => {
  const page = await openPage(browser, { width: 1280, height: 720 });
  for (const [x, y] of [[1278, 718], [1278, 5], [3, 718], [640, 719], [0, 0]]) {
    const menu = await rightClick(page, x, y);
    assert.ok(menu.open, `${x},${y}`);
    assert.ok(menu.rect.left >= 0 && menu.rect.top >= 0 && menu.rect.right <= 1280 && menu.rect.bottom <= 720, `${x},${y}: ${JSON.stringify(menu.rect)}`);
    await page.keyboard.press('Escape');
  }
  await page.close();
});

test('a click elsewhere, Escape or a second right-click closes the menu', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  const closers = [
    ['a click elsewhere', () => page.mouse.click(20, 20)],
    ['Escape', () => page.keyboard.press('Escape')],
    ['a second right-click', () => page.mouse.click(700, 500, { button: 'right' })],
    ['a right-click on the menu itself', async () => { const [x, y] = await centreOf(page, '#quillContextMenu'); await page.mouse.click(x, y, { button: 'right' }); }],
    ['a resize', () => page.setViewportSize({ width: 1500, height: 850 })],
  ];
  for (const [name, close] of closers) {
    await rightClick(page, 400, 300);
    assert.equal(await menuOpen(page), true, `${name}: opened`);
    await close();
    await page.waitForFunction(() => document.getElementById('quillContextMenu').classList.contains('hidden'), null, { timeout: 8000 })
      .catch(() => assert.fail(`${name}: closed`));
    // A right-click that closed the menu must not open it again where it landed: looked at
    // once the page has drawn a frame after it.
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    assert.equal(await menuOpen(page), false, `${name}: stays closed`);
  }
  // Escape that closes the menu is the menu's alone: it does not also take the keys off the deck.
  await page.evaluate(() => window.QUILL.deck.focus());
  await rightClick(page, 400, 300);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('divura').classList.contains('focused')), true);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('COPY, PASTE and SELECT ALL work on a field through the clipboard', async () => {
  const page = await openPage(browser, { permissions: ['clipboard-read', 'clipboard-write'] });
  await hideGate(page);
  await addFields(page);
  // COPY takes exactly the selected text. The menu is opened by the event itself, since where a
  // real right-click lands could move the caret.
  await page.evaluate(() => {
    const f = document.getElementById('fieldA');
    f.focus();
    f.setSelectionRange(6, 14);
    f.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 500, clientY: 300 }));
  });
  await page.click('#quillContextMenu .cm-item >> text="COPY"');
  await page.waitForFunction(async () => (await navigator.clipboard.readText()) === 'phosphor', null, { timeout: 8000 });

  // PASTE puts it into another field as typed text, heard by the field's listeners.
  await page.click('#fieldB');
  await page.keyboard.type('> ');
  await rightClick(page, ...(await centreOf(page, '#fieldB')));
  await page.click('#quillContextMenu .cm-item >> text="PASTE"');
  await page.waitForFunction(() => document.getElementById('fieldB').value === '> phosphor', null, { timeout: 8000 });
  assert.ok(await page.evaluate(() => window.__inputs) >= 3);

  // SELECT ALL selects the field's whole text and leaves the keys there.
  await rightClick(page, ...(await centreOf(page, '#fieldB')));
  await page.click('#quillContextMenu .cm-item >> text="SELECT ALL"');
  assert.deepEqual(await page.evaluate(() => {
    const f = document.getElementById('fieldB');
    return [document.activeElement === f, f.selectionStart, f.selectionEnd];
  }), [true, 0, 10]);
  assert.deepEqual(page.errors, []);
  await page.close();
});

/**
 * Puts `text` on the clipboard as another program would. In the host that is another client of
 * the page's own X server; Chromium's clipboard has no other program, so the page writes it.
 */
async function copyElsewhere(page, text) {
  if (ENGINE !== 'host') {
    await page.evaluate((t) => navigator.clipboard.writeText(t), text);
    return;
  }
  const xclip = spawn('xclip', ['-selection', 'clipboard', '-i'], { env: page.desktop.env, stdio: ['pipe', 'ignore', 'ignore'] });
  const done = new Promise((resolve, reject) => { xclip.once('exit', resolve); xclip.once('error', reject); });
  xclip.stdin.end(text);
  // xclip leaves a child of its own behind to serve the selection until the display goes.
  assert.equal(await done, 0, 'xclip took the text');
}

test('PASTE puts text another program copied into the right-clicked field, at the caret or over its selection', async () => {
  const page = await openPage(browser, { permissions: ['clipboard-read', 'clipboard-write'] });
  await hideGate(page);
  await addFields(page);
  await copyElsewhere(page, 'from elsewhere');
  // The right-clicks land on the field's middle: past the end of a short text (the caret stays
  // where typing left it), on the selected text of one that fills the field (it stays selected).
  const cases = [
    { name: 'at the caret', field: '#fieldB', prepare: () => page.keyboard.type('> '), want: '> from elsewhere' },
    {
      name: 'over the selection',
      field: '#fieldA',
      prepare: () => page.evaluate(() => {
        const f = document.getElementById('fieldA');
        f.value = `keep ${'x'.repeat(120)} keep`;
        f.setSelectionRange(5, 125);
      }),
      want: 'keep from elsewhere keep',
    },
  ];
  for (const c of cases) {
    await page.click(c.field);
    await c.prepare();
    const inputsBefore = await page.evaluate(() => window.__inputs);
    await rightClick(page, ...(await centreOf(page, c.field)));
    await page.click('#quillContextMenu .cm-item >> text="PASTE"');
    await page.waitForFunction((sel) => document.querySelector(sel).value.includes('elsewhere'), c.field, { timeout: 8000 }).catch(() => {});
    assert.equal(await page.$eval(c.field, (f) => f.value), c.want, c.name);
    if (c.field === '#fieldB') assert.ok(await page.evaluate(() => window.__inputs) > inputsBefore, 'the field heard the paste');
  }
  // The text went to the fields alone: the deck's own paste never heard it.
  assert.doesNotMatch(await page.$eval('#divura', (el) => el.textContent), /from elsewhere/);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('COPY answers even when the clipboard write never settles, and the field keeps its selection', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  await addFields(page);
  await page.evaluate(() => {
    // A page without focus can leave the asynchronous write pending for good.
    navigator.clipboard.writeText = () => new Promise(() => {});
    const execCommand = document.execCommand.bind(document);
    window.__copied = null;
    document.execCommand = (cmd, ...rest) => {
      if (cmd === 'copy') {
        const el = document.activeElement;
        window.__copied = el.value.slice(el.selectionStart, el.selectionEnd);
      }
      return execCommand(cmd, ...rest);
    };
    const f = document.getElementById('fieldA');
    f.focus();
    f.setSelectionRange(6, 14);
    f.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 500, clientY: 300 }));
  });
  await page.click('#quillContextMenu .cm-item >> text="COPY"');
  await page.waitForFunction(() => window.__copied !== null, null, { timeout: 8000 });
  assert.deepEqual(await page.evaluate(() => {
    const f = document.getElementById('fieldA');
    return { copied: window.__copied, focused: document.activeElement === f, selection: [f.selectionStart, f.selectionEnd] };
  }), { copied: 'phosphor', focused: true, selection: [6, 14] });
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('a refused clipboard leaves the field as it was and raises nothing', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  await addFields(page);
  // A page that may not read the clipboard: the paste command is refused, as in a browser tab,
  // and so is the asynchronous read, which is watched until it settles.
  await page.evaluate(() => {
    const execCommand = document.execCommand.bind(document);
    document.execCommand = (cmd, ...rest) => (cmd === 'paste' ? false : execCommand(cmd, ...rest));
    window.__readSettled = false;
    navigator.clipboard.readText = () => {
      const reading = Promise.reject(new DOMException('Read permission denied.', 'NotAllowedError'));
      reading.finally(() => { window.__readSettled = true; }).catch(() => {});
      return reading;
    };
  });
  await page.click('#fieldB');
  await page.keyboard.type('kept');
  await rightClick(page, ...(await centreOf(page, '#fieldB')));
  await page.click('#quillContextMenu .cm-item >> text="PASTE"');
  await page.waitForFunction(() => window.__readSettled, null, { timeout: 8000 });
  assert.equal(await page.$eval('#fieldB', (f) => f.value), 'kept');
  assert.equal(await menuOpen(page), false);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('FOCUS DIVURA takes the keys from a field and gives them to the deck', async () => {
  const page = await openPage(browser);
  await hideGate(page);
  await addFields(page);
  await page.click('#fieldB');
  const menu = await rightClick(page, ...(await centreOf(page, '#fieldB')));
  assert.equal(menu.items['FOCUS DIVURA'], true);
  await page.click('#quillContextMenu .cm-item >> text="FOCUS DIVURA"');
  const state = await page.evaluate(() => ({
    fieldFocused: document.activeElement === document.getElementById('fieldB'),
    deckFocused: document.getElementById('divura').classList.contains('focused'),
  }));
  assert.deepEqual(state, { fieldFocused: false, deckFocused: true });
  // Already focused: the item has nothing to do.
  assert.equal((await rightClick(page, 300, 300)).items['FOCUS DIVURA'], false);
  await page.close();
});

test('the drag strip: hidden in a browser tab and in fullscreen, marked for the host, 14px along the top', async () => {
  const page = await openPage(browser, { width: 1280, height: 720 });
  // In the host the page asks for fullscreen as it starts; the strip goes once the host has it.
  await page.waitForFunction(() => document.getElementById('winDragHandle').classList.contains('hidden'), null, { timeout: 8000 }).catch(() => {});
  const strip = await page.evaluate(() => {
    const el = document.getElementById('winDragHandle');
    const cs = getComputedStyle(el);
    el.classList.remove('hidden');
    const r = el.getBoundingClientRect();
    const look = { rect: [r.x, r.y, r.width, r.height], z: cs.zIndex, cursor: getComputedStyle(el).cursor, bg: getComputedStyle(el).backgroundColor };
    el.classList.add('hidden');
    return {
      hidden: cs.display === 'none',
      marker: el.getAttribute('data-drag-region'),
      children: el.childNodes.length,
      ...look,
      consoleTop: Math.round(document.getElementById('terminal').getBoundingClientRect().top * 10) / 10,
    };
  });
  assert.deepEqual(strip, {
    hidden: true, marker: '', children: 0, rect: [0, 0, 1280, 14], z: '9999', cursor: 'grab', bg: 'rgba(0, 0, 0, 0)',
    consoleTop: 46.8,
  });
  await page.close();
});

/**
 * A stand-in for the desktop host's bridge with the window operations the page uses. The window
 * starts windowed and undecorated, as the host opens it; `setFullscreen` answers as told. In the
 * desktop host the bridge itself is fixed in place, so its groups take the stand-in's operations.
 */
function hostStub({ refuseFullscreen }) {
  // readBack: reads of the mode asked after the request was answered, once answered themselves.
  const state = { fullscreen: false, decorated: false, calls: [], answered: false, readBack: 0, listeners: {} };
  window.__hostState = state;
  const answer = (value) => new Promise((resolve) => setTimeout(() => resolve(value), 5));
  const stub = {
    window: {
      setFullscreen(on) {
        state.calls.push(['setFullscreen', on]);
        if (refuseFullscreen) return Promise.reject('Command window.set_fullscreen not allowed by ACL');
        state.fullscreen = Boolean(on);
        return answer(null).then((value) => { state.answered = true; return value; });
      },
      setDecorations(on) { state.decorated = Boolean(on); return answer(null); },
      isFullscreen: () => answer(state.fullscreen),
      isDecorated: () => {
        const afterAnswer = state.answered;
        return answer(state.decorated).then((value) => { if (afterAnswer) state.readBack += 1; return value; });
      },
    },
    event: {
      listen(name, handler) {
        (state.listeners[name] ||= []).push(handler);
        return answer(() => {});
      },
    },
  };
  if (window.__HOST__) {
    Object.assign(window.__HOST__.window, stub.window);
    Object.assign(window.__HOST__.event, stub.event);
  } else {
    window.__HOST__ = stub;
  }
}

async function openInHost(options) {
  const context = await browser.newContext({ viewport: { width: 1600, height: 900 } });
  await context.route(/^https?:\/\//, (route) => route.abort());
  await context.addInitScript(hostStub, options);
  const page = await context.newPage();
  page.errors = [];
  page.on('pageerror', (err) => page.errors.push(err));
  await page.goto(PAGE_URL);
  await pageReady(page);
  return { page, context };
}

const stripShown = (page) => page.evaluate(() => !document.getElementById('winDragHandle').classList.contains('hidden'));

test('in the host the page asks for fullscreen at start and shows the strip exactly while windowed', async () => {
  const { page, context } = await openInHost({ refuseFullscreen: false });
  // The start is over once the page has read the mode back after the host answered its request.
  await page.waitForFunction(() => window.__hostState.readBack > 0, null, { timeout: 8000 });
  assert.deepEqual(await page.evaluate(() => window.__hostState.calls), [['setFullscreen', true]]);
  assert.equal(await stripShown(page), false, 'fullscreen: no strip');

  // Windowed (as the settings page switches it): out of fullscreen, no decorations.
  const modes = [
    [{ fullscreen: false, decorated: false }, true],
    [{ fullscreen: false, decorated: true }, false],
    [{ fullscreen: true, decorated: false }, false],
    [{ fullscreen: false, decorated: false }, true],
  ];
  for (const [mode, shown] of modes) {
    await page.evaluate((m) => {
      Object.assign(window.__hostState, m);
      // The view is resized when the window changes mode.
      window.dispatchEvent(new Event('resize'));
    }, mode);
    await page.waitForFunction((want) => !document.getElementById('winDragHandle').classList.contains('hidden') === want, shown, { timeout: 8000 });
  }
  // The host's own events are heard too, for a mode change that leaves the view's size alone.
  for (const [name, fullscreen] of [['window.resized', false], ['window.mode_changed', true], ['window.mode_changed', false]]) {
    await page.evaluate(([event, fs]) => {
      window.__hostState.fullscreen = fs;
      for (const handler of window.__hostState.listeners[event] ?? []) handler({ event, payload: {} });
    }, [name, fullscreen]);
    await page.waitForFunction((want) => !document.getElementById('winDragHandle').classList.contains('hidden') === want, !fullscreen, { timeout: 8000 })
      .catch(() => assert.fail(`${name}, fullscreen ${fullscreen}: the strip follows`));
  }
  // A direct request to re-read the mode, for callers that change it without a resize.
  await page.evaluate(() => { window.__hostState.fullscreen = true; return window.QUILL.overlays.syncDragStrip(); });
  assert.equal(await stripShown(page), false);
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('in the host a refused fullscreen leaves the window windowed, with its strip', async () => {
  const { page, context } = await openInHost({ refuseFullscreen: true });
  await page.waitForFunction(() => !document.getElementById('winDragHandle').classList.contains('hidden'), null, { timeout: 8000 });
  assert.deepEqual(page.errors, []);
  await context.close();
});

test('in the real host the strip follows the window: gone in fullscreen, shown windowed, gone with a title bar', { skip: notIn({ chromium: 'drives the desktop host\'s own window' }) }, async () => {
  const page = await openPage(browser);
  // The host opens its window windowed; the page has asked for fullscreen as it started.
  await page.waitForFunction(async () => (await window.__HOST__.window.isFullscreen())
    && document.getElementById('winDragHandle').classList.contains('hidden'), null, { timeout: 8000 });
  const modes = [
    [{ fullscreen: false, decorated: false }, true],
    [{ fullscreen: false, decorated: true }, false],
    [{ fullscreen: false, decorated: false }, true],
    [{ fullscreen: true, decorated: false }, false],
  ];
  for (const [mode, shown] of modes) {
    await page.evaluate(async ({ fullscreen, decorated }) => {
      await window.__HOST__.window.setFullscreen(fullscreen);
      await window.__HOST__.window.setDecorations(decorated);
    }, mode);
    await page.waitForFunction((want) => !document.getElementById('winDragHandle').classList.contains('hidden') === want, shown, { timeout: 8000 })
      .catch(() => assert.fail(`${JSON.stringify(mode)}: the strip ${shown ? 'shown' : 'hidden'}`));
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});
