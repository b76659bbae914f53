// page.clock for the host lane: the part of Playwright's fake clock the tests use (install,
// pauseAt, runFor, resume). The page's Date, performance.now, timers, animation frames and idle
// callbacks run on a clock of its own, which follows real time until paused and then moves only
// when told. Installed at document start by the init scripts, after the lane's helpers, which
// keep the real timers. CSS animations and workers keep real time, as under Playwright's clock.
function hostLaneClock() {
  if (window.__hostLaneClock) return;
  const real = {
    Date: window.Date,
    setTimeout: window.setTimeout.bind(window),
    perfNow: performance.now.bind(performance),
  };
  const FRAME_MS = 16;
  let installed = false;
  let paused = false;
  let now = 0;
  let fakeBase = 0;
  let realBase = 0;
  let perfOffset = 0;
  let startedAt = 0;
  let advancing = null;
  const timers = new Map();
  let ids = 0;
  let order = 0;

  const current = () => (paused ? now : fakeBase + (real.perfNow() - realBase));
  const perfNow = () => current() - perfOffset;

  // One real macrotask between fired timers, so that the promise chains a timer starts settle
  // before the next one fires (a message, not a real timeout, which would be clamped to 4 ms).
  const channel = new MessageChannel();
  const waiting = [];
  channel.port1.onmessage = () => waiting.shift()?.();
  const yieldReal = () => new Promise((resolve) => { waiting.push(resolve); channel.port2.postMessage(0); });

  const add = (fn, delay, args, { repeat = false, call } = {}) => {
    const id = ++ids;
    const ms = Math.max(0, Number(delay) || 0);
    timers.set(id, { id, at: current() + ms, every: repeat ? Math.max(1, ms) : 0, fn, args, call, order: ++order });
    return id;
  };
  const clear = (id) => { timers.delete(id); };
  const due = (limit) => {
    let first = null;
    for (const t of timers.values()) {
      if (t.at <= limit && (!first || t.at < first.at || (t.at === first.at && t.order < first.order))) first = t;
    }
    return first;
  };
  const fire = (t) => {
    if (t.every) { t.at += t.every; t.order = ++order; } else timers.delete(t.id);
    try {
      if (t.call) t.call();
      else if (typeof t.fn === 'function') t.fn(...t.args);
      else (0, eval)(String(t.fn));
    } catch (err) {
      // Reported as an uncaught error of the page, as a real timer's would be.
      real.setTimeout(() => { throw err; });
    }
  };
  const advanceTo = (target) => {
    const run = async () => {
      const wasPaused = paused;
      now = current();
      paused = true;
      for (let t = due(target); t; t = due(target)) {
        now = Math.max(now, t.at);
        fire(t);
        await yieldReal();
      }
      now = Math.max(now, target);
      if (!wasPaused) { fakeBase = now; realBase = real.perfNow(); paused = false; }
    };
    advancing = (advancing || Promise.resolve()).then(run);
    return advancing;
  };

  function FakeDate(...args) {
    if (!new.target) return new real.Date(current()).toString();
    return args.length ? Reflect.construct(real.Date, args, new.target) : Reflect.construct(real.Date, [current()], new.target);
  }
  FakeDate.prototype = real.Date.prototype;
  FakeDate.now = () => Math.floor(current());
  FakeDate.parse = real.Date.parse;
  FakeDate.UTC = real.Date.UTC;

  const controller = {
    install(time) {
      if (installed) return;
      installed = true;
      perfOffset = time - real.perfNow();
      now = fakeBase = time;
      realBase = real.perfNow();
      startedAt = time;
      window.Date = FakeDate;
      Object.defineProperty(performance, 'now', { value: perfNow, configurable: true, writable: true });
      window.setTimeout = (fn, delay, ...args) => add(fn, delay, args);
      window.setInterval = (fn, delay, ...args) => add(fn, delay, args, { repeat: true });
      window.clearTimeout = clear;
      window.clearInterval = clear;
      window.requestAnimationFrame = (fn) => {
        const phase = (current() - startedAt) % FRAME_MS;
        const id = add(null, FRAME_MS - phase, [], { call: () => fn(perfNow()) });
        return id;
      };
      window.cancelAnimationFrame = clear;
      window.requestIdleCallback = (fn, { timeout } = {}) => add(null, Math.min(timeout ?? 1, 1), [], {
        call: () => fn({ didTimeout: false, timeRemaining: () => 50 }),
      });
      window.cancelIdleCallback = clear;
      // While the clock runs, its timers fire as real time passes.
      const pump = () => {
        if (!paused) advanceTo(current());
        real.setTimeout(pump, FRAME_MS / 2);
      };
      pump();
    },
    pauseAt(time) {
      return advanceTo(time).then(() => { paused = true; now = Math.max(now, time); });
    },
    runFor(ms) { return advanceTo(current() + ms); },
    resume() {
      if (!paused) return;
      fakeBase = now;
      realBase = real.perfNow();
      paused = false;
    },
  };
  window.__hostLaneClock = controller;
}

export const clockSource = `(${hostLaneClock.toString()})();`;

const millis = (time) => (typeof time === 'number' ? time : typeof time === 'string' ? new Date(time).getTime() : time.getTime());

/**
 * The page's clock, for one HostPage: the install and pause are kept as init scripts (each new
 * document starts at them, paused where it was paused), and applied to the current document too.
 */
export function hostClock(page) {
  const step = async (call) => {
    await page.addInitScript(call);
    if (page.started) await page.evaluate(call);
  };
  return {
    async install({ time = Date.now() } = {}) {
      await page.addInitScript(clockSource);
      await step(`window.__hostLaneClock.install(${millis(time)})`);
    },
    pauseAt: (time) => step(`window.__hostLaneClock.pauseAt(${millis(time)})`),
    runFor: (ms) => page.evaluate((t) => window.__hostLaneClock.runFor(t), ms),
    resume: () => page.evaluate(() => window.__hostLaneClock.resume()),
  };
}
