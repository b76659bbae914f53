// The page inside the real host: the test build of the shipped program (build/quillmor-page-e2e)
// driven by Debian's WebKitWebDriver, behind the part of Playwright's page API the page tests use.
// Each page is its own host process with its own home folder (storage, downloads), started by its
// own driver on its own desktop (Xvfb + openbox) whose screen is the page's viewport: the host
// opens fullscreen, as it does for its users, and so shows exactly that viewport. The page is
// the shipped one, served from the app origin with the host's bridge and policies.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, mkdirSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { Builder, Button, Capabilities, Key, Origin } from 'selenium-webdriver';
import { startDesktop } from '../../host-e2e/lib/desktop.mjs';
import { helpersSource } from './host-page-helpers.mjs';
import { hostClock } from './host-clock.mjs';

export const ENGINE_NAME = 'host';
const DRIVER = process.env.WEBKIT_WEBDRIVER || '/usr/bin/WebKitWebDriver';
const liveGroups = new Set();
process.once('exit', () => {
  for (const pid of liveGroups) { try { process.kill(-pid, 'SIGKILL'); } catch { /* gone */ } }
});

export function hostBinary(root) {
  return process.env.QUILLMOR_PAGE_E2E_BIN || path.join(root, 'build/quillmor-page-e2e');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => { const { port } = server.address(); server.close(() => resolve(port)); });
  });
}

async function until(check, { timeout, what, interval = 50 }) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out after ${timeout} ms waiting for ${what}`);
    await sleep(interval);
  }
}

// WebKit's console gives an uncaught error as its string form ("TypeError: x is not a function",
// "Unhandled Promise Rejection: Error: no"); Playwright's page errors carry the error's own name
// and message.
function pageError(text) {
  const m = /^(?:Unhandled Promise Rejection: )?((?:[A-Z]\w*)?(?:Error|Exception)): (.*)$/s.exec(text);
  if (!m) return new Error(text);
  const err = new Error(m[2]);
  err.name = m[1];
  return err;
}

// The processes below `pid`, read from /proc.
function descendantsOf(pid) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch { /* ended meanwhile */ }
  }
  const found = [];
  for (let queue = [pid]; queue.length;) {
    for (const child of children.get(queue.shift()) || []) { found.push(child); queue.push(child); }
  }
  return found;
}

function alive(pid) {
  try { process.kill(pid, 0); return true; } catch (err) { return err.code === 'EPERM'; }
}

class TimeoutError extends Error { constructor(m) { super(m); this.name = 'TimeoutError'; } }

// Playwright's key names to WebDriver's keys.
const KEYS = {
  Enter: Key.ENTER, Escape: Key.ESCAPE, Backspace: Key.BACK_SPACE, Tab: Key.TAB, Delete: Key.DELETE,
  ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
  Home: Key.HOME, End: Key.END, PageUp: Key.PAGE_UP, PageDown: Key.PAGE_DOWN, Space: ' ',
  Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT, Meta: Key.META,
  F1: Key.F1, F2: Key.F2, F3: Key.F3, F4: Key.F4, F5: Key.F5, F6: Key.F6, F7: Key.F7, F8: Key.F8,
  F9: Key.F9, F10: Key.F10, F11: Key.F11, F12: Key.F12, Backquote: '`',
};
const keyOf = (name) => {
  if (name in KEYS) return KEYS[name];
  if (/^Key[A-Z]$/.test(name)) return name.slice(3).toLowerCase();
  if (/^Digit\d$/.test(name)) return name.slice(5);
  if ([...name].length === 1) return name;
  throw new Error(`no WebDriver key for ${name}`);
};
const BUTTONS = { left: Button.LEFT, middle: Button.MIDDLE, right: Button.RIGHT };

/** The host lane's browser: contexts and pages, each page a host of its own. */
export async function launchHostBrowser(root) {
  const bin = hostBinary(root);
  if (!existsSync(bin)) throw new Error(`${bin} is missing: run \`make host\` first`);
  const contexts = new Set();
  const browser = {
    engine: ENGINE_NAME,
    async newContext(options = {}) {
      const context = new HostContext(browser, bin, options);
      contexts.add(context);
      return context;
    },
    async newPage(options = {}) { return (await browser.newContext(options)).newPage(); },
    async close() {
      for (const c of contexts) c.close();
      await Promise.all([...contexts].map((c) => c.closing));
    },
    forget(context) { contexts.delete(context); },
  };
  return browser;
}

class HostContext {
  constructor(browser, bin, { viewport = { width: 1600, height: 900 }, permissions = [] } = {}) {
    this.browser = browser;
    this.bin = bin;
    this.viewport = viewport;
    this.permissions = permissions;
    this.initScripts = [];
    this.pages = [];
    this.home = mkdtempSync(path.join(tmpdir(), 'quillmor-host-page-'));
  }

  // The host never leaves its own origin, so there is nothing on the network to hold back.
  async route() {}

  async addInitScript(script, arg) { this.initScripts.push(scriptSource(script, arg)); }

  async newPage() {
    if (this.pages.length) throw new Error('the host has one window: one page per context');
    const page = new HostPage(this);
    this.pages.push(page);
    return page;
  }

  // Resolves at once: the host's end (its processes, its desktop, then its home folder) runs on
  // while the next test starts, and the browser's close waits for it.
  close() {
    if (!this.closing) {
      const pages = this.pages;
      this.pages = [];
      this.closing = Promise.all(pages.map((p) => p.shutdown()))
        .then(() => rmSync(this.home, { recursive: true, force: true }))
        .catch((error) => process.stderr.write(`host lane: ${error.message}\n`))
        .finally(() => this.browser.forget(this));
    }
    return Promise.resolve();
  }
}

function scriptSource(script, arg) {
  if (typeof script === 'function') return `(${script.toString()})(${arg === undefined ? '' : JSON.stringify(arg)});`;
  if (typeof script === 'string') return script;
  if (script && script.content) return script.content;
  throw new Error('unsupported init script');
}

class HostPage {
  constructor(context) {
    this.ctx = context;
    this.errors = [];
    this.listeners = { pageerror: [], console: [], download: [], load: [] };
    this.timeout = 90000;
    this.navigationTimeout = 120000;
    this.queue = Promise.resolve();
    this.stderr = '';
    this.closed = false;
    this.downloadsSeen = new Set();
    this.knownWorkers = [];
    this.workerEventsSeen = -1;
    this.clock = hostClock(this);
    this.keyboard = {
      press: (key, opts) => this.pressKey(key, opts),
      type: (text, opts) => this.typeText(text, opts),
      down: (key) => this.perform((a) => a.keyDown(keyOf(key))),
      up: (key) => this.perform((a) => a.keyUp(keyOf(key))),
      insertText: (text) => this.evaluate((t) => document.execCommand('insertText', false, t), text),
    };
    this.mouse = {
      position: { x: 0, y: 0 },
      move: (x, y, { steps = 1 } = {}) => this.mouseMove(x, y, steps),
      down: ({ button = 'left' } = {}) => (button === 'left' ? this.perform((a) => a.press(BUTTONS[button])) : this.xButton(button, ['mousedown'])),
      up: ({ button = 'left' } = {}) => (button === 'left' ? this.perform((a) => a.release(BUTTONS[button])) : this.xButton(button, ['mouseup'])),
      click: (x, y, opts) => this.mouseClick(x, y, opts),
      dblclick: (x, y, opts) => this.mouseClick(x, y, { ...opts, clickCount: 2 }),
      wheel: (dx, dy) => this.perform((a) => a.scroll(Math.round(this.mouse.position.x), Math.round(this.mouse.position.y), Math.round(dx), Math.round(dy))),
    };
  }

  get downloadDir() { return path.join(this.ctx.home, 'Downloads'); }

  context() { return this.ctx; }
  setDefaultTimeout(ms) { this.timeout = ms; }
  setDefaultNavigationTimeout(ms) { this.navigationTimeout = ms; }
  on(event, fn) { (this.listeners[event] ??= []).push(fn); }
  off(event, fn) { this.listeners[event] = (this.listeners[event] || []).filter((f) => f !== fn); }
  // As of the page's last answer; waitForWorkerChange waits for the next start or end.
  workers() { return this.knownWorkers.filter((w) => !w.closed).map((w) => w.handle); }

  noteWorkers(list) {
    if (!list) return;
    this.workerEventsSeen = list.length + list.filter((w) => w.closed).length;
    for (const w of list) {
      let known = this.knownWorkers.find((k) => k.id === w.id);
      if (!known) {
        const closeListeners = [];
        known = { id: w.id, closed: false, closeListeners };
        known.handle = { url: () => w.url, on: (event, fn) => { if (event === 'close') closeListeners.push(fn); } };
        this.knownWorkers.push(known);
        for (const fn of this.listeners.worker || []) fn(known.handle);
      }
      if (w.closed && !known.closed) {
        known.closed = true;
        for (const fn of known.closeListeners) fn();
      }
    }
  }

  /**
   * Resolves at the page's next worker start or end, or after `timeout` ms: the lane hears of
   * workers only in the page's answers, so this one is held until there is news.
   */
  async waitForWorkerChange(timeout) {
    await this.callInPage('workerChange', '', undefined, { seen: this.workerEventsSeen, timeout: Math.max(0, Math.round(timeout)) });
  }

  addInitScript(script, arg) { return this.ctx.addInitScript(script, arg); }
  url() { return this.currentUrl || 'about:blank'; }

  // WebDriver takes one command at a time per session: every call goes through this queue.
  run(fn) {
    const next = this.queue.then(fn);
    this.queue = next.catch(() => {});
    return next;
  }

  writeInitScripts() {
    const file = path.join(this.ctx.home, 'init-scripts.js');
    writeFileSync(file, [helpersSource, ...this.ctx.initScripts].join('\n;\n'));
    return file;
  }

  async start() {
    const { home } = this.ctx;
    mkdirSync(this.downloadDir, { recursive: true });
    const port = await freePort();
    this.desktop = await startDesktop(this.ctx.viewport);
    const env = {
      ...this.desktop.env,
      HOME: home,
      XDG_DATA_HOME: path.join(home, '.local/share'),
      XDG_CACHE_HOME: path.join(home, '.cache'),
      XDG_CONFIG_HOME: path.join(home, '.config'),
      QUILLMOR_E2E_INIT_SCRIPTS: this.writeInitScripts(),
      // The page plays its sounds; tests have no sound card.
      GST_AUDIO_SINK: 'fakesink',
    };
    // In a process group of its own with the host it starts, so that whatever is left of either
    // goes with this process even when a test file is cut off.
    this.driverProcess = spawn(DRIVER, [`--port=${port}`], { env, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    liveGroups.add(this.driverProcess.pid);
    this.driverProcess.once('exit', () => liveGroups.delete(this.driverProcess.pid));
    this.driverProcess.stderr.on('data', (chunk) => this.onStderr(chunk));
    const caps = new Capabilities();
    caps.set('browserName', 'quillmor');
    caps.set('webkitgtk:browserOptions', { binary: this.ctx.bin, args: ['--automation'] });
    caps.set('pageLoadStrategy', 'none');
    const server = `http://127.0.0.1:${port}`;
    await until(async () => { try { await fetch(`${server}/status`); return true; } catch { return false; } },
      { timeout: 20000, what: 'WebKitWebDriver to listen' });
    this.driver = await new Builder().usingServer(server).withCapabilities(caps).build();
    await this.driver.manage().setTimeouts({ script: 15 * 60 * 1000, pageLoad: this.navigationTimeout });
    this.viewport = { ...this.ctx.viewport };
    this.started = true;
  }

  onStderr(chunk) {
    this.stderr += chunk;
    const lines = this.stderr.split('\n');
    this.stderr = lines.pop();
    for (const line of lines) {
      if (process.env.HOST_STDERR) process.stderr.write(`[host] ${line}\n`);
      // WebKit logs what the page throws and never catches as "Name: message" under JS ERROR, and
      // some of its own loader's messages there too ("Cannot load blob:… due to access control
      // checks" for a document being left): those are console errors, as Chromium gives them.
      const error = /CONSOLE JS ERROR (.*)$/.exec(line);
      if (error && /^(Unhandled Promise Rejection: )?[A-Za-z_$][\w$]*: /.test(error[1])) {
        const err = pageError(error[1]);
        this.errors.push(err);
        for (const fn of this.listeners.pageerror) fn(err);
        continue;
      }
      if (error) {
        for (const fn of this.listeners.console) fn({ type: () => 'error', text: () => error[1] });
        continue;
      }
      const message = /^CONSOLE (LOG|INFO|WARN|ERROR|DEBUG) (.*)$/.exec(line);
      if (message) {
        const type = { LOG: 'log', INFO: 'info', WARN: 'warning', ERROR: 'error', DEBUG: 'debug' }[message[1]];
        for (const fn of this.listeners.console) fn({ type: () => type, text: () => message[2] });
      }
    }
  }

  // Another size than the screen's: the window leaves fullscreen, as the user would make it, and
  // takes that size (undecorated, its outer size is the view's).
  async resize({ width, height }) {
    const screen = this.ctx.viewport;
    if (width > screen.width || height > screen.height) throw new Error(`the host lane's screen is ${screen.width} × ${screen.height}: open the page at the larger size`);
    await this.evaluate(async () => { if (await window.__HOST__.window.isFullscreen()) await window.__HOST__.window.setFullscreen(false); });
    await this.run(() => this.driver.manage().window().setRect({ width, height }));
    await until(async () => {
      const [w, h] = await this.run(() => this.driver.executeScript('return [innerWidth, innerHeight]'));
      return w === width && h === height;
    }, { timeout: 10000, what: `the view to be ${width} × ${height}` });
    this.viewport = { width, height };
  }

  setViewportSize(size) { return this.resize(size); }
  viewportSize() { return this.viewport; }

  async goto(url, { timeout = this.navigationTimeout } = {}) {
    if (!/^file:.*dist\/index\.html$|^quillmor:\/\/app/.test(url)) throw new Error(`the host serves only its own page, not ${url}`);
    if (!this.started) await this.start();
    else await this.reload({ timeout });
    await this.waitForDocument(timeout);
    const { width, height } = this.viewport;
    await this.waitForFunction(([w, h]) => innerWidth === w && innerHeight === h, [width, height], { timeout: 20000 })
      .catch(async () => { throw new Error(`the view did not become ${width} × ${height}: ${await this.evaluate(() => [innerWidth, innerHeight])}`); });
  }

  async reload({ timeout = this.navigationTimeout } = {}) {
    if (!this.started) throw new Error('reload before goto');
    this.writeInitScripts();
    const loaded = this.documentReplaced(timeout);
    await this.run(() => this.driver.executeScript('setTimeout(() => location.reload())'));
    await loaded;
    await this.waitForDocument(timeout);
  }

  // Marks the document now and resolves once another one has replaced it and has loaded.
  async documentReplaced(timeout) {
    await this.run(() => this.driver.executeScript('window.__hostLaneOld = true'));
    return until(async () => {
      try {
        return await this.run(() => this.driver.executeScript('return !window.__hostLaneOld && document.readyState === "complete" && typeof window.__hostLane === "object"'));
      } catch { return false; }
    }, { timeout, what: 'the page to load again' }).then(() => { for (const fn of this.listeners.load) fn(); });
  }

  async waitForDocument(timeout) {
    await until(async () => {
      try {
        return await this.run(() => this.driver.executeScript('return location.origin === "quillmor://app" && document.readyState !== "loading" && typeof window.__hostLane === "object"'));
      } catch { return false; }
    }, { timeout, what: 'the app page' });
    this.currentUrl = 'quillmor://app/index.html';
  }

  async waitForEvent(event, { timeout = this.timeout } = {}) {
    if (event === 'download') return this.nextDownload(timeout);
    if (event === 'load') return this.documentReplaced(timeout);
    throw new Error(`the host lane has no ${event} event`);
  }

  // A finished download in the folder the host saves into: WebKit writes under a temporary
  // name and renames it when done.
  async nextDownload(timeout) {
    const seen = new Set(existsSync(this.downloadDir) ? readdirSync(this.downloadDir) : []);
    for (const name of seen) this.downloadsSeen.add(name);
    const name = await until(() => {
      if (!existsSync(this.downloadDir)) return null;
      return readdirSync(this.downloadDir).find((n) => !this.downloadsSeen.has(n) && !n.endsWith('.wkdownload') && !n.startsWith('.'));
    }, { timeout, what: 'a download' });
    this.downloadsSeen.add(name);
    const file = path.join(this.downloadDir, name);
    // Settled once its size holds for a moment.
    let size = -1;
    await until(() => { const now = statSync(file).size; const same = now === size && now > 0; size = now; return same; }, { timeout: 10000, what: `${name} to be written`, interval: 100 });
    return { suggestedFilename: () => name, path: async () => file, saveAs: async () => file };
  }

  // --- script -----------------------------------------------------------------------------------

  async callInPage(kind, fn, arg, extra = {}) {
    // A page opened on about:blank becomes the app's page at its first use.
    if (!this.started) await this.goto('quillmor://app/index.html');
    const source = typeof fn === 'function' ? fn.toString() : String(fn);
    const isFunction = typeof fn === 'function';
    const answer = await this.run(() => this.driver.executeAsyncScript(
      'const done = arguments[arguments.length - 1]; window.__hostLane.call(arguments[0], done);',
      { kind, source, isFunction, arg: arg === undefined ? null : arg, hasArg: arg !== undefined, ...extra }));
    const result = typeof answer === 'string' ? JSON.parse(answer) : answer;
    this.noteWorkers(result && result.workers);
    if (result && result.error) {
      const err = new Error(result.error);
      if (result.timeout) err.name = 'TimeoutError';
      throw err;
    }
    return result ? revive(result.value) : undefined;
  }

  evaluate(fn, arg) { return this.callInPage('evaluate', fn, arg); }
  evaluateHandle(fn, arg) { return this.evaluate(fn, arg); }
  $eval(selector, fn, arg) { return this.callInPage('eval', fn, arg, { selector, all: false }); }
  $$eval(selector, fn, arg) { return this.callInPage('eval', fn, arg, { selector, all: true }); }

  async waitForFunction(fn, arg, { timeout = this.timeout, polling } = {}) {
    const end = Date.now() + timeout;
    // A reload drops the script's wait; it is asked again in the new document.
    for (;;) {
      try {
        const value = await this.callInPage('wait', fn, arg, { timeout: Math.max(0, end - Date.now()), polling: typeof polling === 'number' ? polling : 16 });
        return { jsonValue: async () => value, value, dispose: async () => {} };
      } catch (err) {
        if (err.name === 'TimeoutError' || Date.now() > end) throw new TimeoutError(`page.waitForFunction: timed out after ${timeout} ms: ${err.message}`);
        if (!/reload|navigat|unload|JavaScript execution context|destroyed|frame/i.test(err.message)) throw err;
        await this.waitForDocument(Math.max(1000, end - Date.now()));
      }
    }
  }

  // For the benchmarks' pauses (no test waits on time).
  async waitForTimeout(ms) {
    await sleep(ms);
    if (this.started && !this.closed) await this.evaluate(() => 0).catch(() => {});
  }

  async waitForSelector(selector, { state = 'visible', timeout = this.timeout } = {}) {
    await this.callInPage('waitSelector', '', undefined, { selector, state, timeout });
    return this.locator(selector);
  }

  // The element's box as the viewport shows it, after the same checks Playwright makes before
  // acting: attached, visible, stable, and the point is not covered by another element.
  async pointFor(selector, { timeout = this.timeout, position, force = false } = {}) {
    return this.callInPage('point', '', undefined, { selector, timeout, position: position || null, force });
  }

  locator(selector) { return new HostLocator(this, selector); }
  textContent(selector) { return this.$eval(selector, (el) => el.textContent); }
  innerText(selector) { return this.$eval(selector, (el) => el.innerText); }
  inputValue(selector) { return this.$eval(selector, (el) => el.value); }
  getAttribute(selector, name) { return this.$eval(selector, (el, n) => el.getAttribute(n), name); }
  isVisible(selector) { return this.callInPage('visible', '', undefined, { selector }); }
  async focus(selector) { await this.$eval(selector, (el) => el.focus()); }

  async fill(selector, value) {
    await this.click(selector, { clickCount: 3 });
    await this.$eval(selector, (el) => el.select?.());
    await this.pressKey('Backspace');
    if (value) await this.typeText(value);
  }

  async click(selector, { button = 'left', clickCount = 1, position, force, timeout, modifiers = [] } = {}) {
    const { x, y } = await this.pointFor(selector, { position, force, timeout });
    if (button !== 'left') {
      if (modifiers.length) throw new Error('the host lane has no modifiers on a click of another button than the left');
      await this.mouseClick(x, y, { button, clickCount });
      return;
    }
    await this.perform((a) => {
      for (const m of modifiers) a.keyDown(keyOf(m));
      a.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT });
      for (let i = 0; i < clickCount; i++) a.press(BUTTONS[button]).release(BUTTONS[button]);
      for (const m of [...modifiers].reverse()) a.keyUp(keyOf(m));
      return a;
    });
    this.mouse.position = { x, y };
  }

  dblclick(selector, opts) { return this.click(selector, { ...opts, clickCount: 2 }); }

  async hover(selector, opts) {
    const { x, y } = await this.pointFor(selector, opts);
    await this.mouseMove(x, y, 1);
  }

  async mouseMove(x, y, steps) {
    const from = this.mouse.position;
    await this.perform((a) => {
      for (let i = 1; i <= steps; i++) {
        const px = from.x + ((x - from.x) * i) / steps;
        const py = from.y + ((y - from.y) * i) / steps;
        a.move({ x: Math.round(px), y: Math.round(py), origin: Origin.VIEWPORT, duration: 0 });
      }
      return a;
    });
    this.mouse.position = { x, y };
  }

  async mouseClick(x, y, { button = 'left', clickCount = 1, delay = 0 } = {}) {
    if (button !== 'left') {
      await this.mouseMove(x, y, 1);
      for (let i = 0; i < clickCount; i++) await this.xButton(button, ['mousedown', 'mouseup'], delay);
      return;
    }
    await this.perform((a) => {
      a.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 });
      for (let i = 0; i < clickCount; i++) {
        a.press(BUTTONS[button]);
        if (delay) a.pause(delay);
        a.release(BUTTONS[button]);
      }
      return a;
    });
    this.mouse.position = { x, y };
  }

  // WebKitGTK's automation gives the release of any button but the left as a left release that
  // leaves the button held: the page then never sees a right-click end, and takes the next
  // press for a chord (no pointerdown). Those buttons are pressed on the page's own X server
  // instead, where the pointer is (the driver's), and the call returns once the page has heard
  // the events.
  async xButton(button, events, delay = 0) {
    const number = { middle: '2', right: '3' }[button];
    if (!number) throw new Error(`no X button for ${button}`);
    this.windowId ??= this.desktop.findWindow('QUILLMOR');
    if (!this.windowId) throw new Error('the host window is not on its desktop');
    const key = (type) => `${type}${BUTTONS[button]}`;
    const before = await this.callInPage('inputSeen', '');
    const { x, y } = this.mouse.position;
    const args = ['mousemove', '--window', this.windowId, String(Math.round(x)), String(Math.round(y))];
    for (const type of events) {
      args.push(type === 'mousedown' ? 'mousedown' : 'mouseup', number);
      if (delay) args.push('sleep', String(delay / 1000));
    }
    this.desktop.xdotool(...args);
    await until(async () => {
      const now = await this.callInPage('inputSeen', '');
      return events.every((type) => (now[key(type)] || 0) > (before[key(type)] || 0));
    }, { timeout: this.timeout, what: `the page to hear the ${button} button`, interval: 20 });
  }

  async pressKey(combo, { delay = 0 } = {}) {
    const parts = combo === '+' ? ['+'] : combo.split('+').map((p) => p || '+');
    const keys = parts.map(keyOf);
    await this.perform((a) => {
      for (const k of keys) a.keyDown(k);
      if (delay) a.pause(delay);
      for (const k of [...keys].reverse()) a.keyUp(k);
      return a;
    });
  }

  async typeText(text, { delay = 0 } = {}) {
    await this.perform((a) => {
      for (const ch of text) {
        a.keyDown(ch).keyUp(ch);
        if (delay) a.pause(delay);
      }
      return a;
    });
  }

  perform(build) {
    return this.run(async () => {
      const actions = this.driver.actions({ async: true });
      await (build(actions) || actions).perform();
      await this.driver.actions().clear();
    });
  }

  // Files for an <input type=file>, written to the page's home first when given as bytes.
  async setInputFiles(selector, files) {
    const list = (Array.isArray(files) ? files : [files]).map((f) => {
      if (typeof f === 'string') return path.resolve(f);
      const dir = mkdtempSync(path.join(this.ctx.home, 'upload-'));
      const file = path.join(dir, f.name);
      writeFileSync(file, f.buffer);
      return file;
    });
    const { By } = await import('selenium-webdriver');
    await this.run(async () => {
      const input = await this.driver.findElement(By.css(selector));
      await input.sendKeys(list.join('\n'));
    });
  }

  // `mask`: locators whose boxes are painted over in `maskColor`, as Playwright does.
  async screenshot({ path: file, ...options } = {}) {
    const png = await this.takeScreenshot(options);
    if (file) writeFileSync(file, png);
    return png;
  }

  async takeScreenshot({ clip, mask = [], maskColor = '#FF00FF' } = {}) {
    const boxes = (await Promise.all(mask.map((m) => this.callInPage('boxes', '', undefined, { selector: m.selector })))).flat();
    await this.callInPage('keepPainting', '', undefined, { on: true });
    let png;
    try {
      png = Buffer.from(await this.run(() => this.driver.takeScreenshot()), 'base64');
    } finally {
      await this.callInPage('keepPainting', '', undefined, { on: false });
    }
    if (!clip && !boxes.length) return png;
    const { PNG } = (await import('pngjs')).default;
    const full = PNG.sync.read(png);
    const scale = full.width / this.viewport.width;
    if (boxes.length) paintBoxes(full, boxes, scale, maskColor);
    if (!clip) return PNG.sync.write(full);
    const x0 = Math.round(clip.x * scale), y0 = Math.round(clip.y * scale);
    const w = Math.round(clip.width * scale), h = Math.round(clip.height * scale);
    const out = new PNG({ width: w, height: h });
    PNG.bitblt(full, out, x0, y0, w, h, 0, 0);
    return PNG.sync.write(out);
  }

  async close() { await this.ctx.close(); }

  async shutdown() {
    if (this.closed) return;
    this.closed = true;
    // The host and the web view's processes outlive the driver's answer to quit by a moment, and
    // write their caches into the home folder meanwhile: they are waited for by their ids.
    const started = this.driverProcess ? descendantsOf(this.driverProcess.pid) : [];
    try { if (this.driver) await this.driver.quit(); } catch { /* the host may be gone already */ }
    if (this.driverProcess && this.driverProcess.exitCode === null) {
      this.driverProcess.kill();
      await Promise.race([new Promise((r) => this.driverProcess.once('exit', r)), sleep(5000)]);
    }
    await until(() => !started.some(alive), { timeout: 10000, what: 'the host to end' }).catch(() => {
      for (const pid of started.filter(alive)) { try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ } }
    });
    if (this.desktop) await this.desktop.stop();
  }
}

class HostLocator {
  constructor(page, selector) { this.page = page; this.selector = selector; }
  locator(sub) { return new HostLocator(this.page, `${this.selector} >> ${sub}`); }
  nth(n) { return new HostLocator(this.page, `${this.selector} >> nth=${n}`); }
  first() { return this.nth(0); }
  click(opts) { return this.page.click(this.selector, opts); }
  dblclick(opts) { return this.page.dblclick(this.selector, opts); }
  hover(opts) { return this.page.hover(this.selector, opts); }
  fill(value) { return this.page.fill(this.selector, value); }
  focus() { return this.page.focus(this.selector); }
  textContent() { return this.page.textContent(this.selector); }
  innerText() { return this.page.innerText(this.selector); }
  inputValue() { return this.page.inputValue(this.selector); }
  getAttribute(name) { return this.page.getAttribute(this.selector, name); }
  isVisible() { return this.page.isVisible(this.selector); }
  evaluate(fn, arg) { return this.page.$eval(this.selector, fn, arg); }
  evaluateAll(fn, arg) { return this.page.$$eval(this.selector, fn, arg); }
  count() { return this.page.$$eval(this.selector, (els) => els.length); }
  async boundingBox() { return this.page.callInPage('box', '', undefined, { selector: this.selector }); }
  waitFor({ state = 'visible', timeout } = {}) { return this.page.waitForSelector(this.selector, { state, timeout }); }
  setInputFiles(files) { return this.page.setInputFiles(this.selector, files); }
}

function paintBoxes(png, boxes, scale, color) {
  const hex = color.replace('#', '');
  const rgb = [0, 2, 4].map((i) => parseInt(hex.length === 3 ? hex[i / 2].repeat(2) : hex.slice(i, i + 2), 16));
  for (const b of boxes) {
    const x0 = Math.max(0, Math.floor(b.x * scale)), y0 = Math.max(0, Math.floor(b.y * scale));
    const x1 = Math.min(png.width, Math.ceil((b.x + b.width) * scale)), y1 = Math.min(png.height, Math.ceil((b.y + b.height) * scale));
    for (let y = y0; y < y1; y++) {
      for (let x = x0; x < x1; x++) {
        const o = (y * png.width + x) * 4;
        png.data[o] = rgb[0]; png.data[o + 1] = rgb[1]; png.data[o + 2] = rgb[2]; png.data[o + 3] = 255;
      }
    }
  }
}

// Values the page could not put in JSON as they are (undefined, NaN, infinities, -0) come back
// tagged; this puts them back.
function revive(value) {
  if (Array.isArray(value)) return value.map(revive);
  if (value && typeof value === 'object') {
    if ('__hostLaneSpecial' in value) return { undefined, NaN, Infinity, '-Infinity': -Infinity, '-0': -0 }[value.__hostLaneSpecial];
    const out = {};
    for (const [k, v] of Object.entries(value)) out[k] = revive(v);
    return out;
  }
  return value;
}
