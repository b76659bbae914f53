// The boot in real Chromium: the gate until the start command, the boot layer with its bar
// and emblem, the deck's dead prompt, the verbose log and fetch readout that stay, the
// start-up sound that never holds anything up, and the console it hands over to.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, pageReady } from './lib/browser.mjs';
import { savedGame, openWithSave, command, deckShows, commandLines } from './lib/saved-game.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function submit(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

const isHidden = (page, id) => page.$eval(`#${id}`, (el) => el.classList.contains('hidden') || getComputedStyle(el).display === 'none');

/** Waits for the boot to end inside the page, failing instead of hanging. */
function bootFinished(page, ms = 30000) {
  return page.evaluate((limit) => Promise.race([
    QUILL.boot.finished.then(() => 'done'),
    new Promise((r) => setTimeout(() => r('stalled'), limit)),
  ]), ms);
}

test('the gate stands at load and a click on it starts nothing', async () => {
  const page = await openPage(browser);
  const gate = await page.evaluate(() => {
    // The gate carries the console's zoom, the CRT's frame does not.
    const g = QUILL.geometry.viewportRect(document.getElementById('gateLayer'));
    const t = QUILL.geometry.viewportRect(document.getElementById('terminal'));
    return { text: document.querySelector('.gate-prompt').textContent, covers: g.width >= t.width - 1 && g.height >= t.height - 1 };
  });
  assert.deepEqual(gate, { text: 'TYPE run quill TO BEGIN', covers: true });
  assert.equal(await isHidden(page, 'bootLayer'), true);

  // The click's whole effect is to hand the keys to the deck: once it has, the click is done.
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#divura', (el) => el.classList.contains('focused')), false);
  const box = await page.$eval('#terminal', (el) => { const r = el.getBoundingClientRect(); return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; });
  await page.mouse.click(box.x, box.y);
  await page.waitForFunction(() => document.getElementById('divura').classList.contains('focused'));
  assert.equal(await isHidden(page, 'gateLayer'), false);
  assert.equal(await isHidden(page, 'bootLayer'), true);
  assert.equal(await page.evaluate(() => QUILL.boot.started), false);
  assert.equal(await page.$$eval('#sysOut .sys-boot', (els) => els.length), 0);
  assert.deepEqual(page.errors, []);
});

test('the start command plays the boot once and hands over the console', async () => {
  const page = await openPage(browser);
  page.setDefaultTimeout(20000);
  await page.evaluate(() => {
    // The boot is timed on the clock: on a slow machine a check made after the start command
    // may come late in it, so it is paced slowly enough for the keys typed during it to land
    // inside it, and its first moment is recorded as it happens.
    QUILL.boot.timeScale = 0.5;
    // What the boot does to the sound and to the emblem, recorded as it happens.
    window.bootTrace = { plays: [], emblemBeforeFetch: 0, emblemUpdates: 0 };
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      window.bootTrace.plays.push({ id: this.id, volume: this.volume });
      return play.call(this);
    };
    const logo = document.getElementById('bootLogo');
    new MutationObserver(() => {
      if (!logo.textContent) return;
      window.bootTrace.emblemUpdates += 1;
      if (!document.querySelector('#sysOut .nf-block')) window.bootTrace.emblemBeforeFetch += 1;
    }).observe(logo, { childList: true, characterData: true, subtree: true });
    const layer = document.getElementById('bootLayer');
    window.bootStart = new Promise((resolve) => new MutationObserver((_, observer) => {
      if (layer.classList.contains('hidden')) return;
      observer.disconnect();
      resolve({
        gateHidden: document.getElementById('gateLayer').classList.contains('hidden'),
        bootShown: true,
        booting: document.getElementById('divura').classList.contains('booting'),
        lineDisplay: getComputedStyle(document.querySelector('.sys-line')).display,
        logo: document.getElementById('bootLogo').textContent,
        fill: parseFloat(document.getElementById('bootFill').style.width),
        echo: document.querySelector('#sysOut .sys-echo')?.textContent,
      });
    }).observe(layer, { attributes: true, attributeFilter: ['class'] }));
  });

  await submit(page, '  RUN Quill ');
  const during = await page.evaluate(() => window.bootStart);
  assert.deepEqual(during, {
    gateHidden: true, bootShown: true, booting: true, lineDisplay: 'none', logo: '', fill: 0, echo: '~$\u00a0  RUN Quill ',
  });

  // The prompt is dead while the log boots: keys change nothing and are not kept.
  await page.keyboard.type('xyz');
  await page.keyboard.press('Enter');
  assert.equal(await page.$eval('#sysTyped', (e) => e.textContent), '');

  // What the rest of the boot does is read from what it leaves behind: it need not take its time.
  await page.evaluate(() => { QUILL.boot.timeScale = 0.02; });
  assert.equal(await bootFinished(page), 'done');
  // The console is handed over once the story waits for what it asks the player.
  await page.waitForFunction(() => !document.getElementById('divura').classList.contains('booting'));
  // The deck's lines go through its output queue: read the end once it has printed them all.
  await page.evaluate(() => QUILL.deck.idle());
  const end = await page.evaluate(() => ({
    bootHidden: document.getElementById('bootLayer').classList.contains('hidden'),
    booting: document.getElementById('divura').classList.contains('booting'),
    lineDisplay: getComputedStyle(document.querySelector('.sys-line')).display,
    typed: document.getElementById('sysTyped').textContent,
    pages: Array.from(document.querySelectorAll('#tbody > .modpage')).filter((p) => getComputedStyle(p).display !== 'none').map((p) => p.dataset.mod),
    bootLines: document.querySelectorAll('#sysOut .sys-boot').length,
    echoes: Array.from(document.querySelectorAll('#sysOut .sys-echo')).map((e) => e.textContent),
    fetch: document.querySelectorAll('#sysOut .nf-block').length,
    emblem: document.getElementById('bootLogo').textContent.split('\n').map((l) => l.length),
    fill: parseFloat(document.getElementById('bootFill').style.width),
    trace: window.bootTrace,
    atEnd: (({ scrollTop, clientHeight, scrollHeight }) => scrollTop + clientHeight >= scrollHeight - 2)(document.getElementById('sysOut')),
    last: document.querySelector('#sysOut > :last-child').textContent,
    ready: Array.from(document.querySelectorAll('#sysOut > *')).some((e) => e.textContent === 'console ready. type help for the command list.'),
  }));
  assert.equal(end.bootHidden, true);
  assert.equal(end.booting, false);
  assert.equal(end.lineDisplay, 'flex', 'the input line is back');
  assert.equal(end.typed, '', 'and empty');
  assert.deepEqual(end.pages, ['red3o']);
  assert.ok(end.bootLines >= 30, `the verbose log stays in the deck (${end.bootLines} lines)`);
  assert.deepEqual(end.echoes, ['~$\u00a0  RUN Quill ', '~$\u00a0ostravenfetch'], 'nothing typed during the boot was taken');
  assert.equal(end.fetch, 1);
  assert.equal(end.ready, true);
  assert.deepEqual([end.atEnd, end.last], [true, 'type start when you are ready.'], 'the deck shows its newest line, the story\'s request, once the prompt is back');
  assert.deepEqual([end.emblem.length, [...new Set(end.emblem)]], [36, [107]]);
  assert.equal(end.fill, 100);
  assert.equal(end.trace.emblemBeforeFetch, 0, 'the emblem stays empty until the fetch has run');
  assert.ok(end.trace.emblemUpdates > 0);
  // The BOOT SEQUENCE level, 75 by default, on the sound engine's loudness curve.
  assert.equal(end.trace.plays.length, 1, 'the start-up sound plays once');
  assert.equal(end.trace.plays[0].id, 'sfxStartup');
  assert.ok(Math.abs(end.trace.plays[0].volume - 0.75 ** (5 / 3)) < 1e-6, `at the boot level (${end.trace.plays[0].volume})`);

  // The console is live: a second start command does not boot again.
  const linesBefore = await page.evaluate(() => document.querySelectorAll('#sysOut > *').length);
  await submit(page, 'run quill');
  // The story's opening lines may still be arriving, before the echo too: the reply is the
  // first line after the command's own echo.
  const after = await page.evaluate((n) => ({
    last: (() => {
      const lines = [...document.querySelectorAll('#sysOut > *')].slice(n);
      const echo = lines.findIndex((e) => e.classList.contains('sys-echo') && e.textContent.endsWith('run quill'));
      return lines.slice(echo + 1).find((e) => !e.classList.contains('sys-echo'))?.textContent;
    })(),
    bootLines: document.querySelectorAll('#sysOut .sys-boot').length,
    bootHidden: document.getElementById('bootLayer').classList.contains('hidden'),
  }), linesBefore);
  assert.deepEqual(after, { last: 'quill: already running', bootLines: end.bootLines, bootHidden: true });
  assert.deepEqual(page.errors, []);
});

/** Boots the page and reads what it tells of the mail cache and the uplink, `status` included. */
async function bootAndRead(page, ready) {
  await command(page, 'run quill');
  await deckShows(page, ready);
  const shown = await page.evaluate(() => {
    // This boot's lines: a resumed game's transcript follows them.
    const lines = [...document.getElementById('sysOut').children];
    const resumed = lines.findIndex((el) => el.textContent.startsWith('— resuming'));
    const boot = lines.slice(0, resumed < 0 ? lines.length : resumed);
    const earlierBoots = resumed < 0 ? 0 : lines.slice(resumed).filter((el) => el.matches('.sys-boot, .nf-block')).length;
    return {
      earlierBoots,
      // Leader runs are compacted in the deck: compared up to them.
      log: boot.filter((el) => el.classList.contains('sys-boot')).map((el) => el.textContent.replace(/^\[[^\]]*\]\s*/, '').replace(/\s*\.{2,}\s*/, ' … '))
        .filter((t) => /^(mail|uplink):/.test(t)),
      fetch: Object.fromEntries(boot.flatMap((el) => [...el.querySelectorAll('.nf-srow')]).map((el) => el.textContent.trim().split(/\s+(.*)/s).slice(0, 2))
        .filter(([k]) => k === 'UPLINK:' || k === 'MAIL:')),
      asaCover: getComputedStyle(document.getElementById('asaOfflineOverlay')).display !== 'none',
      mailCount: document.getElementById('mailCount').textContent,
    };
  });
  shown.status = await commandLines(page, 'status', { pattern: /^(uplink|mail):/, last: /^last save:/ });
  return shown;
}

test('the boot log, the readout and status tell the console as the saved progress left it', async () => {
  const sealed = {
    log: ['mail: cache /var/spool/quill … sealed', 'uplink: ASA (Attack and Securities Advisor) … OFFLINE', 'uplink: no carrier, retry deferred'],
    fetch: { 'UPLINK:': 'ASA offline', 'MAIL:': 'cache sealed' },
    asaCover: true,
    status: ['uplink:    ASA offline', 'mail:      cache sealed'],
  };
  const opened = {
    log: ['mail: cache /var/spool/quill … unsealed', 'uplink: ASA (Attack and Securities Advisor) … ONLINE', 'uplink: carrier on tty/d0, line 7 still open'],
    fetch: { 'UPLINK:': 'ASA online', 'MAIL:': 'cache unsealed' },
    asaCover: false,
    status: ['uplink:    ASA online', 'mail:      4 cached, 3 unread'],
    mailCount: '4 cached \u00b7 3 unread',
  };
  const cases = [
    { name: 'a first run', save: null, ready: 'type start when you are ready', want: sealed },
    { name: 'saved in the prologue', save: await savedGame({ until: 'start' }), ready: 'resuming SCENE 01', want: sealed },
    // Started again, the page resumes from the save it wrote itself.
    { name: 'saved at the end of SCENE 01', save: await savedGame({ until: 'end', mailRead: ['line7'] }), ready: 'resuming SCENE 01', want: opened, restarts: 1 },
  ];
  for (const c of cases) {
    const page = await openWithSave(browser, c.save && c.save.entries);
    for (let run = 0; run <= (c.restarts || 0); run++) {
      const label = `${c.name}, run ${run + 1}`;
      if (run > 0) {
        await page.reload();
        await pageReady(page);
        await page.evaluate(() => { QUILL.boot.timeScale = 0.02; QUILL.deck.timeScale = 0.01; });
      }
      const shown = await bootAndRead(page, c.ready);
      const { mailCount, earlierBoots, ...rest } = shown;
      assert.equal(earlierBoots, 0, `${label}: no earlier boot's lines come back with the transcript`);
      const { mailCount: wantCount, ...want } = c.want;
      assert.deepEqual(rest, want, label);
      if (wantCount) assert.equal(mailCount, wantCount, label);
    }
    assert.deepEqual(page.errors, [], c.name);
    await page.context().close();
  }
});

test('a start-up sound that cannot play never stalls the boot', async () => {
  const breakages = {
    'play never settles': () => { HTMLMediaElement.prototype.play = () => new Promise(() => {}); },
    'play throws': () => { HTMLMediaElement.prototype.play = () => { throw new DOMException('no', 'NotAllowedError'); }; },
    'play is refused': () => { HTMLMediaElement.prototype.play = () => Promise.reject(new DOMException('no', 'NotAllowedError')); },
    'no sound element': () => { document.getElementById('sfxStartup').remove(); },
    'undecodable data': () => { document.getElementById('sfxStartup').src = 'data:audio/mpeg;base64,AAAAAAAA'; },
  };
  for (const [name, breakIt] of Object.entries(breakages)) {
    const page = await openPage(browser);
    await page.evaluate(breakIt);
    await page.evaluate(() => { QUILL.boot.timeScale = 0.02; });
    await submit(page, 'run quill');
    assert.equal(await bootFinished(page), 'done', name);
    assert.equal(await isHidden(page, 'bootLayer'), true, name);
    assert.deepEqual(page.errors, [], name);
    await page.close();
  }
});

test('the emblem fits the smallest window and keeps its glyph cell at every size', async () => {
  for (const [width, height] of [[1280, 720], [1600, 900], [2560, 1440]]) {
    const page = await openPage(browser, { width, height });
    await page.evaluate(() => { QUILL.boot.timeScale = 0.02; });
    await submit(page, 'run quill');
    assert.equal(await bootFinished(page), 'done');
    // The emblem stays in its block after the boot; bring the layer back to measure it.
    const m = await page.evaluate(() => {
      document.getElementById('bootLayer').classList.remove('hidden');
      const logo = document.getElementById('bootLogo');
      const cs = getComputedStyle(logo);
      // The boot layer carries the console's zoom, the CRT's frame does not.
      const r = QUILL.geometry.viewportRect(logo);
      const t = QUILL.geometry.viewportRect(document.getElementById('terminal'));
      const bar = QUILL.geometry.viewportRect(document.querySelector('#bootLayer .bootbar'));
      const termW = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--term-w')) || t.width;
      return {
        ratio: parseFloat(cs.lineHeight) / parseFloat(cs.fontSize),
        letterSpacing: cs.letterSpacing,
        whiteSpace: cs.whiteSpace,
        fontVsTerm: parseFloat(cs.fontSize) / t.width,
        inside: r.left >= t.left && r.right <= t.right && r.top >= t.top && r.bottom <= bar.top,
        barInside: bar.bottom <= t.bottom && bar.height > 0,
        notClipped: logo.scrollWidth <= logo.clientWidth + 1 && logo.scrollHeight <= logo.clientHeight + 1,
        termW,
      };
    });
    assert.ok(Math.abs(m.ratio - 1.7) < 0.01, `${width}×${height}: line height 1.7 (${m.ratio})`);
    assert.ok(['0px', 'normal'].includes(m.letterSpacing), m.letterSpacing);
    assert.equal(m.whiteSpace, 'pre');
    assert.ok(Math.abs(m.fontVsTerm - 0.0086) < 0.0002, `${width}×${height}: font follows the CRT width (${m.fontVsTerm})`);
    assert.ok(m.inside, `${width}×${height}: the whole emblem sits inside the CRT above the bar`);
    assert.ok(m.barInside, `${width}×${height}: the bar is inside the CRT`);
    assert.ok(m.notClipped, `${width}×${height}: nothing of the emblem is cut`);
    await page.close();
  }
});
