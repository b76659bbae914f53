// The DIVURA deck in real Chromium: its markup, keystroke capture and focus, the input line's
// editing, the command interpreter, every kind of printed line, choices, code blocks, the
// fetch readout and the bounds of its output column.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage } from './lib/browser.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const typed = (page) => page.$eval('#sysTyped', (el) => el.textContent);
const focused = (page) => page.$eval('#divura', (el) => el.classList.contains('focused'));
const lines = (page, sel = '#sysOut > *') => page.$$eval(sel, (els) => els.map((e) => e.textContent));

async function submit(page, text) {
  await page.keyboard.type(text);
  await page.keyboard.press('Enter');
}

/** A real text field of the page, pinned top-left above the console. */
async function addField(page) {
  await page.evaluate(() => {
    const f = document.createElement('input');
    f.type = 'text';
    f.id = 'probeField';
    f.style.cssText = 'position:fixed;left:4px;top:20px;width:80px;z-index:20000';
    document.body.appendChild(f);
  });
}

test('the deck carries its header, sub-header and prompt in order', async () => {
  const page = await openPage(browser);
  const shape = await page.evaluate(() => {
    const inner = document.querySelector('#divura > .sysdeck-inner');
    return {
      children: Array.from(inner.children).map((c) => c.id || c.className),
      deckChildren: Array.from(document.getElementById('divura').children).map((c) => c.className),
      header: Array.from(document.querySelector('.sysdeck-hd').children).map((c) => [c.className, c.textContent]),
      sub: document.querySelector('.sysdeck-sub').textContent,
      line: Array.from(document.querySelector('.sys-line').children).map((c) => c.id || c.className),
      lead: document.querySelector('.prompt-lead').textContent,
    };
  });
  assert.deepEqual(shape.children, ['sysdeck-hd', 'sysdeck-sub', 'sysOut', 'sys-line']);
  assert.deepEqual(shape.deckChildren, ['sysdeck-inner', 'frame-edge', 'bloom', 'bloom2', 'scanlines', 'vignette', 'glass-tint']);
  assert.deepEqual(shape.header, [['live-dot', ''], ['sysdeck-name', 'DIVURA'], ['sys-hint', '[ ` ]']]);
  assert.equal(shape.sub, 'root@rurore-davarir — ovsh 3.1');
  assert.deepEqual(shape.line, ['prompt-lead', 'sysTyped', 'cursor']);
  assert.equal(shape.lead, '~$\u00a0');
  assert.deepEqual(page.errors, []);
});

test('keys reach the deck only while it holds focus, never past a page text field', async () => {
  const page = await openPage(browser);
  await addField(page);
  assert.equal(await focused(page), true, 'the deck has the keys at load, where the gate asks for typing');

  await page.keyboard.press('Escape');
  assert.equal(await focused(page), false);
  // Out of focus is plain to see: the hint in full, the prompt dimmed and naming the way back.
  const look = await page.evaluate(() => ({
    caret: getComputedStyle(document.querySelector('.sys-line .cursor')).visibility,
    hint: getComputedStyle(document.querySelector('.sys-hint')).opacity,
    lead: getComputedStyle(document.querySelector('.prompt-lead')).opacity,
    says: getComputedStyle(document.querySelector('.sys-line'), '::after').content,
  }));
  assert.deepEqual(look, { caret: 'hidden', hint: '1', lead: '0.35', says: '"[ ` ] to type here"' });
  await page.keyboard.press('`');
  const focusedLook = await page.evaluate(() => ({
    hint: getComputedStyle(document.querySelector('.sys-hint')).opacity,
    says: getComputedStyle(document.querySelector('.sys-line'), '::after').content,
  }));
  assert.deepEqual(focusedLook, { hint: '0', says: 'none' });
  await page.keyboard.press('Escape');
  await page.keyboard.type('abc');
  assert.equal(await typed(page), '', 'keys before focus never reach the deck');

  await page.keyboard.press('`');
  assert.equal(await focused(page), true, 'backtick focuses the deck');
  assert.equal(await typed(page), '', 'the focusing backtick is not typed');
  await page.keyboard.type('ls');
  assert.equal(await typed(page), 'ls');

  await page.click('#probeField');
  assert.equal(await focused(page), false, 'a click outside leaves the deck');
  await page.keyboard.type('x`y');
  assert.equal(await page.$eval('#probeField', (f) => f.value), 'x`y', 'the field types its own backtick');
  assert.equal(await focused(page), false);
  assert.equal(await typed(page), 'ls');

  await page.click('#sysOut');
  assert.equal(await focused(page), true, 'a click on the deck focuses it');
  assert.notEqual(await page.evaluate(() => document.activeElement?.id), 'probeField', 'the field let go');
  await page.keyboard.type('!');
  assert.equal(await typed(page), 'ls!');
  assert.equal(await page.$eval('#probeField', (f) => f.value), 'x`y');

  // A field that takes focus without a click (Tab, a script) takes the keys as well.
  await page.focus('#probeField');
  assert.equal(await focused(page), false);
  await page.keyboard.type('z');
  assert.equal(await typed(page), 'ls!');

  // The context menu's FOCUS DIVURA goes through the exported operation.
  await page.evaluate(() => QUILL.deck.focus());
  assert.equal(await focused(page), true);
  assert.equal(await page.evaluate(() => QUILL.deck.focused), true, 'the API reads the state live');

  // A button that held the keyboard lets go when the backtick hands it to the deck.
  await page.evaluate(() => {
    const b = document.createElement('button');
    b.id = 'probeButton';
    b.style.cssText = 'position:fixed;left:4px;top:60px;z-index:20000';
    b.textContent = 'probe';
    window.presses = 0;
    b.addEventListener('click', () => { window.presses += 1; });
    document.body.appendChild(b);
  });
  await page.keyboard.press('Escape');
  await page.focus('#probeButton');
  await page.keyboard.press('`');
  await page.keyboard.press('Space');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => window.presses), 0, 'Space and Enter went to the deck, not the button');
  assert.deepEqual(page.errors, []);
});

test('the input line edits, recalls and pastes', async () => {
  const page = await openPage(browser, { permissions: ['clipboard-read', 'clipboard-write'] });
  page.setDefaultTimeout(15000);
  await page.keyboard.type('helpp');
  await page.keyboard.press('Backspace');
  assert.equal(await typed(page), 'help');
  await page.keyboard.press('Enter');
  assert.equal(await typed(page), '', 'Enter empties the line');
  await submit(page, 'clear');
  await page.keyboard.type('dra');
  await page.keyboard.press('ArrowUp');
  assert.equal(await typed(page), 'clear');
  await page.keyboard.press('ArrowUp');
  assert.equal(await typed(page), 'help');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await typed(page), 'dra', 'the unfinished line comes back');

  await page.keyboard.press('Control+A');
  assert.equal(await typed(page), 'dra', 'shortcuts are not typed');
  await page.evaluate(() => navigator.clipboard.writeText(' one\ntwo\u0007'));
  await page.keyboard.press('Control+V');
  assert.equal(await typed(page), 'dra one two', 'a paste lands on the one line, without control characters');
  await page.keyboard.type(' ');
  assert.equal(await typed(page), 'dra one two ', 'a trailing blank is kept');
  assert.deepEqual(page.errors, []);
});

test('Tab completes a name, lists an ambiguous start once, then cycles through its names', async () => {
  const page = await openPage(browser);
  const listings = async () => (await lines(page)).filter((l) => l === 'help  history').length;
  await page.keyboard.type('h');
  const seen = [];
  for (let i = 0; i < 4; i++) {
    await page.keyboard.press('Tab');
    seen.push(await typed(page));
  }
  assert.deepEqual(seen, ['h', 'help', 'history', 'help']);
  assert.equal(await listings(), 1, 'the names are listed once, at the first Tab');
  // Any other key ends the cycle: the next Tab completes what the line holds now.
  await page.keyboard.press('Backspace');
  await page.keyboard.press('Tab');
  assert.equal(await typed(page), 'help ');
  await page.keyboard.press('Enter');
  await page.keyboard.type('h');
  await page.keyboard.press('Tab');
  assert.equal(await listings(), 2, 'a new ambiguous start is listed again');
  assert.deepEqual(page.errors, []);
});

test('submitted lines are echoed and answered from SYS_CMDS', async () => {
  const page = await openPage(browser);
  await submit(page, 'help');
  let out = await lines(page);
  assert.equal(out[0], '~$\u00a0help');
  assert.equal(await page.$eval('#sysOut > :first-child', (e) => e.className), 'sys-echo');
  assert.ok(out.some((l) => /^\s+run quill\s+/.test(l)), 'before the boot help names the start command');
  assert.ok(out.some((l) => /^\s+clear\s+clear the deck output$/.test(l)));

  await submit(page, 'launch');
  out = await lines(page);
  assert.equal(out.at(-1), 'ovsh: console locked — type run quill to begin');

  // Past the boot (as for a returning player) the unknown command gets its own reply.
  assert.equal(await page.evaluate(() => QUILL.deck.phase), 'gate');
  await page.evaluate(() => QUILL.deck.setLive());
  assert.equal(await page.evaluate(() => QUILL.deck.phase), 'live');
  await submit(page, 'Launch   now');
  const errs = await page.$$eval('#sysOut > .sys-err', (els) => els.map((e) => e.textContent));
  assert.equal(errs.at(-1), 'ovsh: command not found: launch');
  assert.equal((await lines(page)).at(-1), 'type help for the list of commands');
  await submit(page, 'run quill');
  assert.equal((await lines(page)).at(-1), 'quill: already running');

  await submit(page, 'CLEAR');
  assert.deepEqual(await lines(page), []);
  assert.deepEqual(page.errors, []);
});

test('a choice set picks once, by click or by number, then locks for good', async () => {
  const page = await openPage(browser);
  await page.evaluate(() => { window.picks = []; QUILL.deck.choose(['who are you?', 'what wire?', 'say nothing']).then((i) => window.picks.push(i)); });
  assert.deepEqual(await lines(page, '.sys-choice'), ['1. who are you?', '2. what wire?', '3. say nothing']);

  await submit(page, '7');
  assert.deepEqual((await lines(page)).slice(-2), ['~$\u00a07', 'no choice 7 here — pick 1 to 3'], 'a number outside the set is echoed and refused, the set stays open');
  await page.click('.sys-choice >> nth=1');
  assert.deepEqual(await page.evaluate(() => window.picks), [1]);
  const after = await page.evaluate(() => ({
    done: Array.from(document.querySelectorAll('.sys-choice')).map((c) => c.classList.contains('sys-choice-done')),
    you: Array.from(document.querySelectorAll('.sys-you')).map((e) => e.textContent),
    look: (({ opacity, pointerEvents }) => ({ opacity, pointerEvents }))(getComputedStyle(document.querySelector('.sys-choice'))),
  }));
  assert.deepEqual(after, { done: [true, true, true], you: ['what wire?'], look: { opacity: '0.35', pointerEvents: 'none' } });

  // Clicks and numbers after the pick do nothing to the set.
  await page.$eval('.sys-choice', (el) => el.click());
  await page.click('.sys-choice >> nth=2', { force: true });
  await submit(page, '1');
  assert.deepEqual(await page.evaluate(() => window.picks), [1]);
  assert.equal(await page.$$eval('.sys-you', (e) => e.length), 1);
  assert.equal((await lines(page)).at(-2), '~$\u00a01', 'the number is an ordinary line now');

  // Typing a number picks without a command echo.
  await page.evaluate(() => { QUILL.deck.choose(['left', 'right']).then((i) => window.picks.push(i)); });
  const before = await page.$$eval('.sys-echo', (e) => e.length);
  await submit(page, ' 2 ');
  assert.deepEqual(await page.evaluate(() => window.picks), [1, 1]);
  assert.equal(await page.$$eval('.sys-echo', (e) => e.length), before);
  assert.equal((await lines(page)).at(-1), 'right');
  assert.deepEqual(page.errors, []);
});

test('an open choice set takes its number from anywhere outside a text field and the keys come back with it', async () => {
  const page = await openPage(browser);
  await addField(page);
  await page.evaluate(() => {
    const b = document.createElement('button');
    b.id = 'probeButton';
    b.style.cssText = 'position:fixed;left:4px;top:60px;z-index:20000';
    b.textContent = 'probe';
    window.presses = 0;
    window.picks = [];
    b.addEventListener('click', () => { window.presses += 1; });
    document.body.appendChild(b);
  });
  const ask = (options) => page.evaluate((o) => { QUILL.deck.choose(o).then((i) => window.picks.push(i)); }, options);
  const seen = () => page.evaluate(() => ({ picks: window.picks, presses: window.presses, focused: QUILL.deck.focused, field: document.getElementById('probeField').value }));

  // A digit with a button holding the keyboard: it reaches the deck, and Enter then picks.
  await ask(['left', 'right', 'back']);
  await page.keyboard.press('Escape');
  await page.focus('#probeButton');
  await page.keyboard.press('2');
  assert.equal(await typed(page), '2');
  await page.keyboard.press('Enter');
  assert.deepEqual(await seen(), { picks: [1], presses: 0, focused: true, field: '' });

  // The next question takes the keys back from a button; Enter alone keeps pressing the button.
  await page.keyboard.press('Escape');
  await page.focus('#probeButton');
  await ask(['up', 'down']);
  assert.equal(await page.evaluate(() => QUILL.deck.focused), true, 'the question brought the keys back');
  await page.keyboard.press('Escape');
  await page.focus('#probeButton');
  await page.keyboard.press('Enter');
  assert.deepEqual(await seen(), { picks: [1], presses: 1, focused: false, field: '' });

  // A text field being edited keeps its keys, digits and questions alike.
  await page.click('#probeField');
  await page.keyboard.type('1');
  await ask(['in', 'out']);
  await page.keyboard.type('2');
  assert.deepEqual(await seen(), { picks: [1, -1], presses: 1, focused: false, field: '12' });
  assert.equal(await typed(page), '');

  // A click on a button leaves the question open to its number.
  await page.click('#probeButton');
  await page.keyboard.press('1');
  await page.keyboard.press('Enter');
  assert.deepEqual(await seen(), { picks: [1, -1, 0], presses: 2, focused: true, field: '12' });

  // With no question open a digit is the focused control's business alone.
  await page.keyboard.press('Escape');
  await page.focus('#probeButton');
  await page.keyboard.press('1');
  await page.keyboard.press('Enter');
  assert.deepEqual(await seen(), { picks: [1, -1, 0], presses: 3, focused: false, field: '12' });
  assert.equal(await typed(page), '');
  assert.deepEqual(page.errors, []);
});

test('a code block copies exactly its text and says so', async () => {
  const page = await openPage(browser, { permissions: ['clipboard-read', 'clipboard-write'] });
  const text = 'curl -s  "qfs://yb-8420/ärk?id=7&x=<1>"  | ovsh';
  await page.evaluate((t) => { QUILL.deck.codeBlock(t); }, text);
  // The feedback shows for a moment only: record it as it is set, so a slow frame cannot hide it.
  await page.evaluate(() => {
    const el = document.querySelector('.sys-code-block');
    window.feedbackSeen = [];
    new MutationObserver(() => { if (el.dataset.feedback) window.feedbackSeen.push(el.dataset.feedback); })
      .observe(el, { attributes: true, attributeFilter: ['data-feedback'] });
  });
  await page.click('.sys-code-block');
  await page.waitForFunction(() => window.feedbackSeen.length > 0, null, { polling: 50 });
  assert.deepEqual(await page.evaluate(() => window.feedbackSeen), ['⧉ COPIED']);
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), text);
  assert.equal(await page.$eval('.sys-code-block', (e) => e.textContent), text, 'the feedback is not part of the text');
  assert.deepEqual(page.errors, []);
});

test('long words and code blocks wrap inside the column', async () => {
  // 1920 × 1080 gives the column a fractional width (273.6 px), where engines round the integer
  // scroll and client widths differently: WebKit truncates clientWidth and rounds scrollWidth.
  for (const [width, height] of [[1280, 720], [1920, 1080]]) {
    const page = await openPage(browser, { width, height });
    const widthBefore = await page.$eval('#divura', (e) => e.getBoundingClientRect().width);
    await page.evaluate(() => {
      QUILL.deck.print('x'.repeat(700));
      QUILL.deck.codeBlock('K'.repeat(400));
      QUILL.deck.speak('stranger', 'w'.repeat(300), { typed: false });
    });
    await page.keyboard.type('y'.repeat(70));
    await page.waitForFunction(() => document.getElementById('sysTyped').textContent.length === 70);
    const m = await page.evaluate(() => {
      const out = document.getElementById('sysOut');
      const line = document.querySelector('.sys-line');
      // Boxes of one zoomed column compare among themselves in either engine's reading.
      const rightmost = (root) => Math.max(...[...root.querySelectorAll('*')].map((e) => e.getBoundingClientRect().right));
      const ownWidth = (el) => parseFloat(getComputedStyle(el).width);
      return {
        scroll: out.scrollWidth, columnWidth: ownWidth(out), outRight: out.getBoundingClientRect().right, inOut: rightmost(out),
        blockRight: document.querySelector('.sys-code-block').getBoundingClientRect().right,
        lineScroll: line.scrollWidth, lineWidth: ownWidth(line), lineRight: line.getBoundingClientRect().right, inLine: rightmost(line),
        deck: document.getElementById('divura').getBoundingClientRect().width,
      };
    });
    const size = `${width}×${height}`;
    assert.ok(m.inOut <= m.outRight + 0.5, `${size}: nothing printed reaches past the column (${m.inOut} > ${m.outRight})`);
    assert.ok(m.blockRight <= m.outRight + 0.5, `${size}: the code block breaks inside the column`);
    assert.ok(m.scroll <= Math.ceil(m.columnWidth), `${size}: output does not scroll sideways (${m.scroll} > ${m.columnWidth})`);
    assert.ok(m.inLine <= m.lineRight + 0.5, `${size}: the typed line wraps too (${m.inLine} > ${m.lineRight})`);
    assert.ok(m.lineScroll <= Math.ceil(m.lineWidth), `${size}: the typed line does not scroll (${m.lineScroll} > ${m.lineWidth})`);
    assert.equal(m.deck, widthBefore, `${size}: the deck keeps its width`);
    await page.close();
  }
});

test('the output follows the newest line and stays bounded', async () => {
  const page = await openPage(browser);
  const state = await page.evaluate(() => {
    const out = document.getElementById('sysOut');
    for (let i = 0; i < 1200; i++) QUILL.deck.print(`line ${i}`);
    const bottom = out.scrollTop + out.clientHeight >= out.scrollHeight - 2;
    return { count: out.childElementCount, first: out.firstElementChild.textContent, last: out.lastElementChild.textContent, bottom };
  });
  assert.equal(state.count, 800);
  assert.equal(state.first, 'line 400');
  assert.equal(state.last, 'line 1199');
  assert.equal(state.bottom, true);
  // A reader who scrolled back keeps their place while lines arrive; the header and prompt stay.
  const kept = await page.evaluate(() => {
    const out = document.getElementById('sysOut');
    QUILL.deck.clear();
    for (let i = 0; i < 200; i++) QUILL.deck.print(`again ${i}`);
    out.scrollTop = 100;
    const before = out.scrollTop;
    QUILL.deck.print('more');
    // The header and prompt sit under the console's zoom, the deck's frame does not.
    const box = (sel) => QUILL.geometry.viewportRect(document.querySelector(sel));
    const hd = box('.sysdeck-hd');
    const deck = box('#divura');
    const line = box('.sys-line');
    return { top: out.scrollTop === before, hdInside: hd.top >= deck.top, lineInside: line.bottom <= deck.bottom };
  });
  assert.deepEqual(kept, { top: true, hdInside: true, lineInside: true });
});

test('speech types out in order; log lines print whole', async () => {
  const page = await openPage(browser);
  const r = await page.evaluate(async () => {
    const d = QUILL.deck;
    const msg = 'the wire is thin here. can you hear me?';
    const spoken = d.speak('stranger', msg);
    d.print('after the speech');
    const out = document.getElementById('sysOut');
    const early = { count: out.childElementCount, text: out.querySelector('.sys-stranger-msg').textContent };
    await spoken;
    await d.idle();
    return {
      early, msg,
      final: Array.from(out.children).map((e) => [e.className, e.textContent]),
    };
  });
  assert.equal(r.early.count, 1, 'a line queued behind the speech waits for it');
  assert.ok(r.early.text.length < r.msg.length, 'the message is still typing');
  assert.deepEqual(r.final, [['sys-stranger', `STRANGER: ${r.msg}`], ['', 'after the speech']]);
});

test('line kinds, speakers and states carry their looks', async () => {
  const page = await openPage(browser);
  const looks = await page.evaluate(async () => {
    const d = QUILL.deck;
    d.timeScale = 0;
    d.print('e', 'sys-err'); d.print('d', 'sys-dim'); d.print('a', 'sys-asa');
    d.printBoot('[  OK  ] Mounted /var/spool/quill ................................. sealed and checked');
    await d.speak('stranger', 'hi'); await d.speak('oren', 'hey'); await d.speak('asa', 'ok');
    const cs = (sel) => getComputedStyle(document.querySelector(sel));
    const pick = (sel, ...props) => Object.fromEntries(props.map((p) => [p, cs(sel)[p]]));
    return {
      err: pick('.sys-err', 'fontWeight', 'color'),
      dim: pick('.sys-dim', 'opacity'),
      asa: pick('.sys-asa', 'color', 'fontWeight'),
      boot: { ...pick('.sys-boot', 'fontSize', 'paddingLeft', 'textIndent'), text: document.querySelector('.sys-boot').textContent },
      stranger: pick('.sys-stranger', 'color', 'opacity'),
      strangerTag: pick('.sys-stranger > b', 'fontWeight'),
      strangerMsg: pick('.sys-stranger-msg', 'fontWeight'),
      oren: { ...pick('.sys-oren', 'color'), tag: document.querySelector('.sys-oren > b').textContent },
      asaSay: document.querySelector('#sysOut > :last-child').textContent,
      blankHeight: (d.print(''), document.querySelector('#sysOut > :last-child').getBoundingClientRect().height),
    };
  });
  assert.deepEqual(looks.err, { fontWeight: '800', color: 'rgb(238, 241, 255)' });
  assert.deepEqual(looks.dim, { opacity: '0.6' });
  assert.deepEqual(looks.asa, { color: 'rgb(125, 255, 176)', fontWeight: '700' });
  assert.deepEqual(looks.boot, { fontSize: '8px', paddingLeft: '10px', textIndent: '-10px', text: '[ OK ] Mounted /var/spool/quill .. sealed and checked' });
  assert.deepEqual(looks.stranger, { color: 'rgb(255, 154, 154)', opacity: '0.88' });
  assert.deepEqual([looks.strangerTag.fontWeight, looks.strangerMsg.fontWeight], ['800', '600']);
  assert.deepEqual(looks.oren, { color: 'rgb(122, 184, 255)', tag: 'OREN:' });
  assert.equal(looks.asaSay, 'ASA: ok');
  assert.ok(looks.blankHeight > 10, `a blank line keeps a line's height (${looks.blankHeight})`);
  await page.close();
});

test('focus glow, the alert pulse and the STRING-field pulse', async () => {
  const page = await openPage(browser);
  const halo = await page.$eval('#divura', (e) => getComputedStyle(e).boxShadow);
  assert.match(halo, /26px/, 'the focused deck glows');

  const alert = await page.evaluate(async () => {
    const deck = document.getElementById('divura');
    QUILL.deck.alert();
    const [anim] = deck.getAnimations();
    const timing = anim.effect.getComputedTiming();
    anim.finish();
    // The deck's own handler on this promise ends the state; it was attached first, so it has run.
    await anim.finished;
    return { name: anim.animationName, iterations: timing.iterations, duration: timing.duration, left: deck.classList.contains('alert'), focused: deck.classList.contains('focused') };
  });
  assert.deepEqual(alert, { name: 'deck-alert', iterations: 3, duration: 1100, left: false, focused: true });

  const field = await page.evaluate(() => {
    let el = document.getElementById('text');
    if (!el) { el = document.createElement('input'); el.id = 'text'; document.body.appendChild(el); }
    QUILL.deck.highlightString(true);
    const on = { cls: el.classList.contains('stranger-highlight'), anim: getComputedStyle(el).animationName, dur: getComputedStyle(el).animationDuration };
    QUILL.deck.highlightString(false);
    return { on, off: el.classList.contains('stranger-highlight') };
  });
  assert.deepEqual(field, { on: { cls: true, anim: 'stranger-pulse', dur: '1.3s' }, off: false });
});

test('the fetch readout fits its 41-column logo to the column', async () => {
  for (const [width, height] of [[1280, 720], [1920, 1080]]) {
    const page = await openPage(browser, { width, height });
    const r = await page.evaluate(async () => {
      const logo = Array.from({ length: 6 }, (_, i) => String(i).repeat(41));
      await QUILL.deck.printFetch({ logo, rows: [['OS:', 'QUILLMOR 0.1.0 (a civilian recompile with a long description that wraps)'], ['', 'plain']] });
      const out = document.getElementById('sysOut');
      const pre = document.querySelector('.nf-block .nf-logo');
      const row = document.querySelector('.nf-srow');
      const cs = getComputedStyle(pre);
      return {
        fits: pre.scrollWidth <= out.clientWidth,
        fill: pre.scrollWidth / out.clientWidth,
        size: parseFloat(cs.fontSize),
        ratio: parseFloat(cs.lineHeight) / parseFloat(cs.fontSize),
        rowIndent: [getComputedStyle(row).paddingLeft, getComputedStyle(row).textIndent],
        rowText: row.textContent,
      };
    });
    assert.equal(r.fits, true, `${width}: the logo fits`);
    assert.ok(r.fill > 0.9 || r.size === 9, `${width}: the logo fills the column or stands at the output's 9px (${r.fill}, ${r.size}px)`);
    assert.ok(Math.abs(r.ratio - 1.7) < 0.01, `${width}: line height stays 1.7 (${r.ratio})`);
    assert.deepEqual(r.rowIndent, ['11px', '-11px']);
    assert.match(r.rowText, /^OS: QUILLMOR/);
    await page.close();
  }
});
