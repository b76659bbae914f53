// The sidebar: its layout inside the CRT, the power switches and their rockers, the
// clock, the uplink panel with its cover, the footer, the module switch with its loading sequence
// and the chapter-1 phase. Boxes under the console's zoom are read in viewport pixels
// (QUILL.geometry.viewportRect), as the pointer and elementFromPoint see them in every engine.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';
import { openWithSave, command, deckShows, commandLines } from './lib/saved-game.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function openConsole(options = {}) {
  const page = await openPage(browser, { width: 1600, height: 900, ...options });
  await hideGate(page);
  return page;
}

/** Which pages show, which switches are active, and whether the load layer is up. */
function moduleState(page) {
  return page.evaluate(() => ({
    shown: [...document.querySelectorAll('#tbody > .modpage')]
      .filter((p) => getComputedStyle(p).display !== 'none')
      .map((p) => p.dataset.mod),
    active: [...document.querySelectorAll('.tabswitch.active')].map((s) => s.dataset.mod),
    loading: !document.getElementById('loadLayer').classList.contains('hidden'),
  }));
}

async function waitForSettled(page) {
  await page.waitForFunction(() => document.getElementById('loadLayer').classList.contains('hidden'), null, { timeout: 8000 });
}

test('at 1280 × 720 the sidebar is 294.4px and the content column keeps 540.8px', async () => {
  const page = await openConsole({ width: 1280, height: 720 });
  const sizes = await page.evaluate(() => {
    const width = (el) => window.QUILL.geometry.viewportRect(el).width;
    return {
      sidebar: width(document.querySelector('aside.sidebar')),
      column: width(document.getElementById('tbody')),
      crt: width(document.getElementById('terminal')),
    };
  });
  assert.ok(Math.abs(sizes.crt - 835.2) < 0.05, `CRT ${sizes.crt}`);
  assert.ok(Math.abs(sizes.sidebar - 294.4) < 0.05, `sidebar ${sizes.sidebar}`);
  assert.ok(Math.abs(sizes.column - 540.8) < 0.05, `content column ${sizes.column}`);
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the sidebar holds its plate, clock, four switches in order and the offline uplink', async () => {
  const page = await openConsole();
  const info = await page.evaluate(() => {
    const switches = [...document.querySelectorAll('.sidebar .tabswitch')];
    const srcs = (cls) => switches.map((s) => s.querySelector(`.rswitch .gfx.${cls}`)?.getAttribute('src'));
    return {
      order: switches.map((s) => [s.dataset.mod, s.querySelector('.swtext b').textContent, s.querySelector('.swtext small').textContent, s.id || null]),
      hidden: switches.filter((s) => s.classList.contains('hidden')).map((s) => s.dataset.mod),
      active: switches.filter((s) => s.classList.contains('active')).map((s) => s.dataset.mod),
      offSrcs: srcs('off'),
      onSrcs: srcs('on'),
      brand: document.querySelector('.sb-brand b').textContent,
      brandSmall: document.querySelector('.sb-brand small').textContent,
      logoSrc: document.querySelector('.logo-tint img').getAttribute('src').slice(0, 15),
      readout: document.querySelector('.sidebar .hud-readout').textContent,
      power: document.querySelector('.sb-hd').textContent,
      asaName: document.getElementById('asaNameHd').textContent,
      uplinkHd: document.querySelector('.uplink-hd').textContent,
      asaAlt: document.querySelector('.asa-img').alt,
      cover: document.getElementById('asaOfflineOverlay').textContent,
    };
  });
  assert.deepEqual(info.order, [
    ['red3o', 'RED3O', 'text/model → gif', null],
    ['impro', 'VAZAZ', 'dither / ascii / hex', null],
    ['mail', 'MAIL', 'cached correspondence', 'mailSwitch'],
    ['settings', 'SETTINGS', 'sys config', null],
  ]);
  assert.deepEqual(info.hidden, ['mail'], 'MAIL cannot be reached before chapter 1');
  assert.deepEqual(info.active, ['red3o']);
  // One pair of photographs, the same in every switch.
  assert.equal(new Set(info.offSrcs).size, 1);
  assert.equal(new Set(info.onSrcs).size, 1);
  assert.match(info.offSrcs[0], /^data:image\//);
  assert.match(info.onSrcs[0], /^data:image\//);
  assert.equal(info.logoSrc, 'data:image/gif;');
  assert.equal(info.brand, 'Property of Ostraven Systems');
  assert.equal(info.brandSmall, 'CIVILIAN RECOMPILE — OSTRAVEN LEAK');
  assert.match(info.readout, /^\d\d:\d\d:\d\d \u00a0 SESS YB-8420$/);
  assert.equal(info.power, 'POWER');
  assert.equal(info.asaName, '?');
  assert.equal(info.uplinkHd, '?: Attack and Securities Advisor');
  assert.equal(info.asaAlt, 'ASA');
  assert.equal(info.cover, 'ASA: OFFLINE');
  await page.close();
});

test('the active rocker shows ON, the others OFF, and a press cross-fades them', async () => {
  const page = await openConsole();
  const rockers = () => page.evaluate(() => Object.fromEntries([...document.querySelectorAll('.sidebar .tabswitch:not(.hidden)')].map((s) => [
    s.dataset.mod,
    [getComputedStyle(s.querySelector('.gfx.off')).opacity, getComputedStyle(s.querySelector('.gfx.on')).opacity],
  ])));
  assert.deepEqual(await rockers(), { red3o: ['0', '1'], impro: ['1', '0'], settings: ['1', '0'] });
  const look = await page.evaluate(() => {
    const g = document.querySelector('.gfx.on');
    const cs = getComputedStyle(g);
    const r = window.QUILL.geometry.viewportRect(g);
    return { transition: cs.transitionDuration, transform: cs.transform, w: r.width, h: r.height, filter: cs.filter };
  });
  assert.equal(look.transition, '0.1s');
  // Turned a quarter clockwise: the 26 × 40 picture box lies across as 40 × 26 (× 1.28 zoom).
  assert.ok(Math.abs(look.w - 40 * 1.28) < 0.5 && Math.abs(look.h - 26 * 1.28) < 0.5, `${look.w} × ${look.h}`);
  assert.match(look.filter, /grayscale\(1\) brightness\(1\.4\) sepia\(0\.35\) saturate\(2\.4\) hue-rotate\(190deg\)/);
  await page.click('.tabswitch[data-mod="impro"]');
  // The fade is 0.1s, but a busy page thread may hold the transition back a while.
  // Wait until every rocker's cross-fade has run out, the falling ones included.
  await page.waitForFunction(() => [...document.querySelectorAll('.sidebar .gfx')].every((g) => g.getAnimations().length === 0)
    && getComputedStyle(document.querySelector('.tabswitch[data-mod="impro"] .gfx.on')).opacity === '1', null, { timeout: 8000 });
  assert.deepEqual(await rockers(), { red3o: ['1', '0'], impro: ['0', '1'], settings: ['1', '0'] });
  await page.close();
});

test('the clock tells the time of day, the time every save is told in', async () => {
  const page = await openWithSave(browser);
  const secondOfDay = (text) => {
    assert.match(text, /^\d\d:\d\d:\d\d$/);
    const [h, m, sec] = text.split(':').map(Number);
    return h * 3600 + m * 60 + sec;
  };
  // Apart by at most `slack` seconds, across midnight too.
  const near = (a, b, slack) => Math.min(Math.abs(a - b), 86400 - Math.abs(a - b)) <= slack;
  const readClock = () => page.evaluate(() => {
    const d = new Date();
    return { clock: document.getElementById('clock').textContent, now: d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() };
  });
  const first = await readClock();
  assert.ok(near(secondOfDay(first.clock), first.now, 2), `${first.clock} against the time of day`);
  await page.waitForFunction((was) => document.getElementById('clock').textContent !== was, first.clock, { timeout: 15000 });
  const second = await readClock();
  const ticked = (secondOfDay(second.clock) - secondOfDay(first.clock) + 86400) % 86400;
  assert.ok(ticked >= 1 && ticked <= 15, `it ticks: ${first.clock} → ${second.clock}`);

  // The game is up and has saved at its first stop; a save now is told in the clock's time.
  await command(page, 'run quill');
  await deckShows(page, 'type start when you are ready');
  const [saved] = await commandLines(page, 'save', { pattern: /^save: progress saved at /, last: /^save: progress saved at / });
  const at = saved.replace('save: progress saved at ', '');
  const clockThen = await readClock();
  assert.ok(near(secondOfDay(at), secondOfDay(clockThen.clock), 2), `saved at ${at}, the clock reads ${clockThen.clock}`);
  const told = await commandLines(page, 'status', { pattern: /^last save:/, last: /^last save:/ });
  assert.deepEqual(told, [`last save: ${at}`]);
  assert.equal(await page.$eval('#saveStatusMini', (el) => el.textContent), `SAVED ${at}`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the ASA cover is opaque and hides every pixel of the portrait', async () => {
  const page = await openConsole();
  const cover = await page.evaluate(() => {
    const frame = window.QUILL.geometry.viewportRect(document.querySelector('.asa-frame'));
    const el = document.getElementById('asaOfflineOverlay');
    const r = window.QUILL.geometry.viewportRect(el);
    const cs = getComputedStyle(el);
    const hits = [];
    for (const fx of [0.1, 0.5, 0.9]) for (const fy of [0.1, 0.5, 0.9]) {
      hits.push(document.elementFromPoint(frame.x + fx * frame.width, frame.y + fy * frame.height)?.id);
    }
    return { frame: [frame.width, frame.height], r: [r.x - frame.x, r.y - frame.y, r.width, r.height], bg: cs.backgroundColor, opacity: cs.opacity, hits };
  });
  assert.ok(Math.abs(cover.frame[0] - cover.frame[1]) < 0.5, 'the portrait frame is square');
  assert.equal(cover.bg, 'rgb(0, 0, 0)');
  assert.equal(cover.opacity, '1');
  assert.ok(cover.hits.every((id) => id === 'asaOfflineOverlay'), cover.hits.join());
  // Look at the pixels: with the cover's own text made invisible (its glow too, which the lower
  // glass levels draw with the text), the inside of the frame must be black throughout, whatever
  // the portrait holds.
  await page.evaluate(() => {
    const cover = document.getElementById('asaOfflineOverlay');
    cover.style.color = 'transparent';
    cover.style.textShadow = 'none';
  });
  const box = await page.evaluate(() => {
    const r = window.QUILL.geometry.viewportRect(document.querySelector('.asa-frame'));
    return { x: r.x + 6, y: r.y + 6, width: r.width - 12, height: r.height - 12 };
  });
  const brightest = await page.evaluate(async ({ png }) => {
    const img = new Image();
    img.src = `data:image/png;base64,${png}`;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    let max = 0;
    for (let i = 0; i < d.length; i += 4) max = Math.max(max, d[i], d[i + 1], d[i + 2]);
    return max;
  }, { png: (await page.screenshot({ clip: box, animations: 'disabled' })).toString('base64') });
  assert.ok(brightest < 24, `brightest pixel under the cover: ${brightest}`);
  await page.close();
});

test('the footer stays on one line and ends a long text in an ellipsis', async () => {
  const page = await openConsole({ width: 1280, height: 720 });
  const foot = await page.evaluate(() => {
    const f = document.querySelector('footer.tfoot');
    const oneLine = f.clientHeight;
    f.textContent = 'LONG FOOTER TEXT '.repeat(40);
    const cs = getComputedStyle(f);
    return { oneLine, h: f.clientHeight, over: f.scrollWidth > f.clientWidth, ellipsis: cs.textOverflow, wrap: cs.whiteSpace };
  });
  assert.equal(foot.h, foot.oneLine, 'a long text does not add lines');
  assert.ok(foot.over);
  assert.equal(foot.ellipsis, 'ellipsis');
  assert.equal(foot.wrap, 'nowrap');
  await page.close();
});

test('a press plays the loading sequence over the content column only, then swaps the page', async () => {
  const page = await openConsole();
  // A box on the VAZAZ page, so its reveal can be watched whatever the page holds today.
  await page.evaluate(() => {
    const box = document.createElement('div');
    box.className = 'box';
    box.id = 'fixtureBox';
    box.textContent = 'FIXTURE';
    document.querySelector('.modpage[data-mod="impro"]').append(box);
    // Record every width the bar is given.
    // Record every width the bar is given: each mutation's old value is the width before it.
    const fill = document.getElementById('loadFill');
    const widthOf = (style) => /width:\s*([\d.]+%)/.exec(style || '')?.[1] ?? '';
    window.__fills = [];
    window.__fillsNow = () => [...window.__fills, widthOf(fill.getAttribute('style'))];
    new MutationObserver((records) => records.forEach((r) => window.__fills.push(widthOf(r.oldValue))))
      .observe(fill, { attributes: true, attributeFilter: ['style'], attributeOldValue: true });
  });
  // The sequence runs on the clock and may be over before a slow test could look: what it covers
  // is read in the page at the moment the load layer shows.
  await page.evaluate(() => {
    const layer = document.getElementById('loadLayer');
    const look = () => {
      const box = window.QUILL.geometry.viewportRect;
      const rect = (el) => { const r = box(el); return [r.x, r.y, r.width, r.height]; };
      const sw = box(document.querySelector('.tabswitch[data-mod="settings"]'));
      const clock = box(document.getElementById('clock'));
      return {
        layer: rect(layer),
        column: rect(document.getElementById('tbody')),
        sidebar: rect(document.querySelector('aside.sidebar')),
        switchOnTop: document.elementFromPoint(sw.x + sw.width / 2, sw.y + sw.height / 2)?.closest('.tabswitch')?.dataset.mod,
        clockOnTop: document.elementFromPoint(clock.x + 2, clock.y + clock.height / 2)?.id,
        bg: getComputedStyle(layer).backgroundColor,
        transition: getComputedStyle(document.getElementById('loadFill')).transition,
        fontSize: parseFloat(getComputedStyle(document.getElementById('loadLog')).fontSize),
        logHeight: box(document.getElementById('loadLog')).height,
      };
    };
    const watch = new MutationObserver(() => {
      if (layer.classList.contains('hidden') || window.__during) return;
      window.__during = {
        ...look(),
        state: {
          shown: [...document.querySelectorAll('#tbody > .modpage')].filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.dataset.mod),
          active: [...document.querySelectorAll('.tabswitch.active')].map((sw) => sw.dataset.mod),
          loading: true,
        },
      };
      watch.disconnect();
    });
    watch.observe(layer, { attributes: true, attributeFilter: ['class'] });
  });
  await page.click('.tabswitch[data-mod="impro"]');
  const during = await page.waitForFunction(() => window.__during).then((h) => h.jsonValue());
  assert.deepEqual(during.state, { shown: ['red3o'], active: ['impro'], loading: true });
  assert.deepEqual(during.layer, during.column, 'the load layer covers exactly the content column');
  assert.ok(during.layer[0] + during.layer[2] <= during.sidebar[0] + 0.5, 'and never the sidebar');
  assert.equal(during.switchOnTop, 'settings', 'the switches stay in reach');
  assert.equal(during.clockOnTop, 'clock');
  assert.equal(during.bg, 'rgba(0, 0, 0, 0.94)');
  assert.match(during.transition, /^width 0\.15s linear/);
  assert.equal(during.fontSize, 10, 'the log takes its zoom once, from the CRT');
  await waitForSettled(page);
  assert.deepEqual(await moduleState(page), { shown: ['impro'], active: ['impro'], loading: false });
  const after = await page.evaluate(() => ({
    fills: window.__fillsNow().filter((w, i, all) => w !== '' && w !== all[i - 1]),
    log: document.getElementById('loadLog').textContent.trim().split('\n'),
    hiddenInline: [...document.querySelectorAll('#tbody > .modpage')].filter((p) => p.style.display === 'none').map((p) => p.dataset.mod),
  }));
  const widths = after.fills.map(parseFloat);
  assert.equal(widths[0], 0, 'the bar starts empty');
  assert.equal(widths.at(-1), 100, 'and ends full');
  assert.ok(widths.length >= 4, `the bar steps: ${after.fills}`);
  for (let i = 1; i < widths.length; i++) assert.ok(widths[i] > widths[i - 1], `the bar only grows: ${after.fills}`);
  assert.ok(after.log.length >= 3 && after.log.at(-1).includes('VAZAZ'), after.log.join(' | '));
  assert.deepEqual(after.hiddenInline, ['red3o', 'settings', 'mail']);
  await page.waitForFunction(() => document.getElementById('fixtureBox').classList.contains('revealed'));
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('after any series of presses exactly one page shows, the one of the one active switch', async () => {
  const page = await openConsole();
  // A small deterministic generator, so a failing series can be replayed.
  let seed = 20240611;
  const next = () => (seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648;
  const keys = ['red3o', 'impro', 'settings'];
  for (let round = 0; round < 6; round++) {
    const presses = 1 + Math.floor(next() * 6);
    const pressed = [];
    for (let i = 0; i < presses; i++) {
      const key = keys[Math.floor(next() * keys.length)];
      pressed.push(key);
      await page.click(`.tabswitch[data-mod="${key}"]`);
      // The next press lands after a chosen number of the sequence's lines (0 to all 5, the
      // last one during the full bar's hold), or once no sequence runs.
      await page.waitForFunction((lines) => document.getElementById('loadLayer').classList.contains('hidden')
        || document.getElementById('loadLog').textContent.split('\n').filter(Boolean).length >= lines, Math.floor(next() * 6));
    }
    await waitForSettled(page);
    const state = await moduleState(page);
    assert.equal(state.shown.length, 1, `round ${round} (${pressed}): ${state.shown}`);
    assert.deepEqual(state.active, state.shown, `round ${round} (${pressed})`);
    assert.equal(state.shown[0], pressed.at(-1), `round ${round}: the last press wins (${pressed})`);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('showModule: the last call wins, an unknown key is refused, sequence false is immediate', async () => {
  const page = await openConsole();
  const results = await page.evaluate(async () => {
    const { showModule } = window.QUILL.sidebar;
    const first = showModule('impro');
    // The second call comes while the first one's sequence runs.
    await new Promise((r) => {
      const running = () => (document.getElementById('loadLayer').classList.contains('hidden') ? requestAnimationFrame(running) : r());
      running();
    });
    const second = showModule('settings');
    return Promise.all([first, second]);
  });
  assert.deepEqual(results, [false, true]);
  assert.deepEqual(await moduleState(page), { shown: ['settings'], active: ['settings'], loading: false });
  const refused = await page.evaluate(() => window.QUILL.sidebar.showModule('nosuch').then(() => 'resolved', (e) => e.message));
  assert.match(refused, /unknown module/);
  assert.deepEqual(await moduleState(page), { shown: ['settings'], active: ['settings'], loading: false });
  // Without the sequence the page is up at once, with its boxes revealing.
  const immediate = await page.evaluate(() => {
    window.QUILL.sidebar.showModule('red3o', { sequence: false });
    const page = document.querySelector('.modpage[data-mod="red3o"]');
    return { display: getComputedStyle(page).display, loading: !document.getElementById('loadLayer').classList.contains('hidden') };
  });
  assert.deepEqual(immediate, { display: 'block', loading: false });
  await page.waitForFunction(() => [...document.querySelectorAll('.modpage[data-mod="red3o"] .box')].every((b) => b.classList.contains('revealed')));
  await page.close();
});

test('from chapter 1 a tool page reached from the TOOLS box lights SETTINGS, the way back to it', async () => {
  const page = await openConsole();
  const steps = [
    // [what is done, the page that shows, the one lit switch]
    ['chapter 1 begins while RED3O shows', () => window.QUILL.sidebar.enterChapterOne({ asaName: 'ASA' }), 'red3o', 'settings'],
    ['SETTINGS pressed', '.sidebar .tabswitch[data-mod="settings"]', 'settings', 'settings'],
    ['RED3O from the TOOLS box', () => window.QUILL.sidebar.showModule('red3o'), 'red3o', 'settings'],
    ['MAIL pressed', '#mailSwitch', 'mail', 'mail'],
    ['VAZAZ from the TOOLS box', () => window.QUILL.sidebar.showModule('impro'), 'impro', 'settings'],
    ['SETTINGS pressed again', '.sidebar .tabswitch[data-mod="settings"]', 'settings', 'settings'],
  ];
  for (const [what, act, shown, lit] of steps) {
    if (typeof act === 'string') await page.click(act);
    else await page.evaluate(act);
    await waitForSettled(page);
    // The rockers cross-fade: read once they have.
    await page.waitForFunction(() => [...document.querySelectorAll('.sidebar .gfx')].every((g) => g.getAnimations().length === 0));
    const state = await page.evaluate(() => ({
      shown: [...document.querySelectorAll('#tbody > .modpage')].filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.dataset.mod),
      lit: [...document.querySelectorAll('.sidebar .tabswitch')].filter((sw) => sw.classList.contains('active') && getComputedStyle(sw).display !== 'none').map((sw) => sw.dataset.mod),
      rockersOn: [...document.querySelectorAll('.sidebar .tabswitch')].filter((sw) => getComputedStyle(sw).display !== 'none' && getComputedStyle(sw.querySelector('.gfx.on')).opacity === '1').map((sw) => sw.dataset.mod),
    }));
    assert.deepEqual(state, { shown: [shown], lit: [lit], rockersOn: [lit] }, what);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

test('the chapter-1 phase withdraws RED3O and VAZAZ, shows MAIL and brings ASA online', async () => {
  const page = await openConsole();
  await page.evaluate(() => window.QUILL.sidebar.enterChapterOne({ asaName: '<i>KESTREL</i>' }));
  const after = await page.evaluate(() => ({
    visible: [...document.querySelectorAll('.sidebar .tabswitch')].filter((s) => !s.classList.contains('hidden')).map((s) => s.dataset.mod),
    name: document.getElementById('asaNameHd').textContent,
    markup: document.getElementById('asaNameHd').children.length,
    coverShown: getComputedStyle(document.getElementById('asaOfflineOverlay')).display !== 'none',
    portrait: (() => {
      const r = window.QUILL.geometry.viewportRect(document.querySelector('.asa-img'));
      const frame = window.QUILL.geometry.viewportRect(document.querySelector('.asa-frame'));
      return r.width > 0 && Math.abs(r.width - (frame.width - 2)) < 0.5 && Math.abs(r.height - (frame.height - 2)) < 0.5;
    })(),
  }));
  assert.deepEqual(after.visible, ['mail', 'settings']);
  assert.equal(after.name, '<i>KESTREL</i>', 'the name is text, never markup');
  assert.equal(after.markup, 0);
  assert.equal(after.coverShown, false, 'the cover is gone');
  assert.ok(after.portrait, 'the portrait fills its frame');
  // The mail page clears its inline hiding, so its own styles decide how it lays out.
  await page.click('#mailSwitch');
  await waitForSettled(page);
  assert.deepEqual(await moduleState(page), { shown: ['mail'], active: ['mail'], loading: false });
  assert.equal(await page.$eval('.modpage[data-mod="mail"]', (p) => p.style.display), '');
  // The settings page's TOOLS box still reaches a withdrawn module; the panel lights SETTINGS,
  // the way there, while it shows.
  await page.evaluate(() => window.QUILL.sidebar.showModule('impro'));
  assert.deepEqual(await moduleState(page), { shown: ['impro'], active: ['settings'], loading: false });
  // A second call changes nothing more.
  await page.evaluate(() => window.QUILL.sidebar.enterChapterOne({ asaName: '' }));
  assert.equal(await page.$eval('#asaNameHd', (el) => el.textContent), 'ASA');
  assert.deepEqual(page.errors, []);
  await page.close();
});
