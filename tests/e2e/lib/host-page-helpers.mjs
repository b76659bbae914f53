// The page-side half of the host lane, run at document start in the host's test build: it runs
// the tests' functions, finds elements by Playwright-style selectors and says where a pointer
// lands on them. It only reads the page; every action is input through the driver.
function hostLaneHelpers() {
  // The workers the page starts, for page.workers(): a worker is live until it is terminated.
  const workers = [];
  let workerIds = 0;
  // Starts and ends so far, and the lane's requests waiting for the next one.
  const workerEvents = () => workers.length + workers.filter((w) => w.closed).length;
  const workerWaiters = [];
  const workerChanged = () => { for (const wake of workerWaiters.splice(0)) wake(true); };
  const PageWorker = window.Worker;
  if (PageWorker) {
    window.Worker = class extends PageWorker {
      constructor(url, options) {
        super(url, options);
        const entry = { id: ++workerIds, url: String(url), closed: false };
        workers.push(entry);
        this.__hostLaneWorker = entry;
        workerChanged();
      }
      terminate() {
        const ending = !this.__hostLaneWorker.closed;
        this.__hostLaneWorker.closed = true;
        const result = super.terminate();
        if (ending) workerChanged();
        return result;
      }
    };
  }
  // Button presses and releases the page has heard, by event and button, for input given
  // outside the driver.
  const inputSeen = {};
  for (const type of ['mousedown', 'mouseup']) {
    window.addEventListener(type, (e) => { inputSeen[`${type}${e.button}`] = (inputSeen[`${type}${e.button}`] || 0) + 1; }, { capture: true, passive: true });
  }
  // The real timers, taken before a test's fake clock (host-clock.mjs) replaces the page's: the
  // lane's waits keep real time while the page's clock stands still.
  const realFrame = window.requestAnimationFrame.bind(window);
  const realTimeout = window.setTimeout.bind(window);
  const realNow = performance.now.bind(performance);
  const settle = () => new Promise((r) => realFrame(() => r()));
  const sleep = (ms) => new Promise((r) => realTimeout(r, ms));

  // Playwright's selector chains, as far as the tests use them: CSS, `nth=N`, `text="exact"`
  // and `text=part`, joined with `>>`.
  const query = (selector) => {
    let found = [document];
    for (const raw of selector.split('>>')) {
      const part = raw.trim();
      let m;
      if ((m = /^nth=(-?\d+)$/.exec(part))) {
        const n = Number(m[1]);
        const el = n < 0 ? found[found.length + n] : found[n];
        found = el ? [el] : [];
      } else if ((m = /^text=(?:"(.*)"|(.*))$/.exec(part))) {
        const exact = m[1] !== undefined;
        const want = exact ? m[1] : m[2].trim().toLowerCase();
        const next = [];
        for (const root of found) {
          const all = root === document ? [...document.querySelectorAll('*')] : [root, ...root.querySelectorAll('*')];
          for (const el of all) {
            const text = (el.textContent || '').replace(/\s+/g, ' ').trim();
            if (exact ? text === want : text.toLowerCase().includes(want)) {
              // The innermost element that matches, as Playwright picks it.
              if (![...el.children].some((c) => { const t = (c.textContent || '').replace(/\s+/g, ' ').trim(); return exact ? t === want : t.toLowerCase().includes(want); })) next.push(el);
            }
          }
        }
        found = [...new Set(next)];
      } else {
        const next = [];
        for (const root of found) next.push(...root.querySelectorAll(part));
        found = [...new Set(next)];
      }
    }
    return found.filter((n) => n !== document);
  };

  const zoomOf = (el) => {
    let z = 1;
    for (let n = el; n && n.nodeType === 1; n = n.parentElement) z *= parseFloat(getComputedStyle(n).zoom) || 1;
    return z;
  };
  const visible = (el) => {
    if (!el || !el.isConnected) return false;
    const r = el.getBoundingClientRect();
    if (!r.width || !r.height) return false;
    const s = getComputedStyle(el);
    return s.visibility !== 'hidden' && s.display !== 'none';
  };
  const hits = (el, x, y) => {
    const hit = document.elementFromPoint(x, y);
    return !!hit && (hit === el || el.contains(hit));
  };
  // Engines differ on whether a box under a CSS zoom is given in viewport pixels or divided by
  // the element's zoom: measured once on a zoomed probe of known width.
  let ownReading = null;
  const readsOwn = () => {
    if (ownReading === null) {
      const probe = document.createElement('div');
      probe.style.cssText = 'position:fixed;left:0;top:0;width:100px;height:10px;zoom:2;visibility:hidden;pointer-events:none';
      document.documentElement.append(probe);
      ownReading = Math.abs(probe.getBoundingClientRect().width - 100) < 1;
      probe.remove();
    }
    return ownReading;
  };
  const box = (el) => {
    const r = el.getBoundingClientRect();
    const k = readsOwn() ? zoomOf(el) : 1;
    return { x: r.x * k, y: r.y * k, width: r.width * k, height: r.height * k };
  };

  // Every match's box in viewport pixels, whether or not it takes the pointer: the engine's
  // reading under a zoom measured on a probe of known size.
  const viewportBoxes = (els) => {
    const probe = document.createElement('div');
    probe.style.cssText = 'position:fixed;left:0;top:0;width:100px;height:10px;zoom:2;visibility:hidden;pointer-events:none';
    document.documentElement.append(probe);
    const own = Math.abs(probe.getBoundingClientRect().width - 100) < 1;
    probe.remove();
    return els.map((el) => {
      const r = el.getBoundingClientRect();
      const k = own ? zoomOf(el) : 1;
      return { x: r.x * k, y: r.y * k, width: r.width * k, height: r.height * k };
    });
  };

  // A screenshot waits for the view's next presentation update, which an idle page whose frames
  // are held by a fake clock never makes: while one is taken, a speck the eye cannot see (alpha
  // below one step of eight bits) is animated.
  let speck = null;
  const keepPainting = (on) => {
    speck?.remove();
    speck = null;
    if (!on) return;
    speck = document.createElement('div');
    speck.style.cssText = 'position:fixed;left:0;top:0;width:1px;height:1px;pointer-events:none;z-index:2147483647;background:#000';
    document.documentElement.append(speck);
    speck.animate([{ opacity: 0 }, { opacity: 0.001 }], { duration: 100, iterations: Infinity });
  };

  const wire = (v, depth = 0) => {
    if (v === undefined) return { __hostLaneSpecial: 'undefined' };
    if (typeof v === 'number') {
      if (Number.isNaN(v)) return { __hostLaneSpecial: 'NaN' };
      if (v === Infinity) return { __hostLaneSpecial: 'Infinity' };
      if (v === -Infinity) return { __hostLaneSpecial: '-Infinity' };
      if (Object.is(v, -0)) return { __hostLaneSpecial: '-0' };
      return v;
    }
    if (v === null || typeof v !== 'object') return typeof v === 'function' || typeof v === 'symbol' ? { __hostLaneSpecial: 'undefined' } : v;
    if (depth > 40) return null;
    if (typeof Node !== 'undefined' && v instanceof Node) return {};
    if (ArrayBuffer.isView(v)) return Array.from(v);
    if (Array.isArray(v)) return v.map((x) => wire(x, depth + 1));
    if (v instanceof Date) return v.toISOString();
    if (v instanceof Map || v instanceof Set || v instanceof Error) return {};
    const out = {};
    for (const [k, x] of Object.entries(v)) if (x !== undefined && typeof x !== 'function') out[k] = wire(x, depth + 1);
    return out;
  };

  const compile = (req) => {
    if (!req.isFunction) return () => (0, eval)(req.source);
    return (0, eval)(`(${req.source})`);
  };

  const one = (selector) => {
    const [el] = query(selector);
    if (!el) throw new Error(`no element for ${selector}`);
    return el;
  };

  async function pointFor(req) {
    const end = realNow() + req.timeout;
    let last = null;
    let why;
    for (;;) {
      const [el] = query(req.selector);
      if (el && visible(el)) {
        if (!last) el.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
        const b = box(el);
        const stable = last && last.x === b.x && last.y === b.y && last.width === b.width && last.height === b.height;
        last = b;
        if (stable) {
          // A position is an offset in viewport pixels from the box's corner, as Playwright's in Chromium.
          const x = req.position ? b.x + req.position.x : b.x + b.width / 2;
          const y = req.position ? b.y + req.position.y : b.y + b.height / 2;
          if (req.force || hits(el, x, y)) return { x, y };
          const hit = document.elementFromPoint(x, y);
          why = `covered by ${hit ? hit.tagName.toLowerCase() + (hit.id ? '#' + hit.id : '') + (hit.className && typeof hit.className === 'string' ? '.' + hit.className.split(/\s+/).join('.') : '') : 'nothing'}`;
        } else {
          why = 'not stable';
        }
      } else {
        last = null;
        why = el ? 'not visible' : 'not found';
      }
      if (realNow() > end) throw Object.assign(new Error(`${req.selector}: ${why} after ${req.timeout} ms`), { timeout: true });
      await settle();
    }
  }

  async function run(req) {
    switch (req.kind) {
      case 'evaluate': {
        const f = compile(req);
        return req.isFunction ? f(req.hasArg ? req.arg : undefined) : f();
      }
      case 'eval': {
        const f = compile(req);
        const target = req.all ? query(req.selector) : one(req.selector);
        return f(target, req.hasArg ? req.arg : undefined);
      }
      case 'wait': {
        const f = compile(req);
        const end = realNow() + req.timeout;
        for (;;) {
          const v = await (req.isFunction ? f(req.hasArg ? req.arg : undefined) : f());
          if (v) return v;
          if (realNow() > end) throw Object.assign(new Error('condition not met'), { timeout: true });
          await sleep(req.polling);
        }
      }
      case 'waitSelector': {
        const end = realNow() + req.timeout;
        for (;;) {
          const [el] = query(req.selector);
          const ok = req.state === 'attached' ? !!el : req.state === 'detached' ? !el : req.state === 'hidden' ? !el || !visible(el) : visible(el);
          if (ok) return true;
          if (realNow() > end) throw Object.assign(new Error(`${req.selector} not ${req.state} after ${req.timeout} ms`), { timeout: true });
          await settle();
        }
      }
      case 'workerChange': {
        // At once when a worker started or ended since the lane's last answer.
        if (workerEvents() !== req.seen) return true;
        return new Promise((resolve) => {
          workerWaiters.push(resolve);
          realTimeout(() => resolve(false), req.timeout);
        });
      }
      case 'point': return pointFor(req);
      case 'keepPainting': return keepPainting(req.on);
      case 'boxes': return viewportBoxes(query(req.selector).filter(visible));
      case 'inputSeen': return { ...inputSeen };
      case 'visible': { const [el] = query(req.selector); return visible(el); }
      case 'box': {
        const [el] = query(req.selector);
        if (!el || !visible(el)) return null;
        const { x, y, width, height } = box(el);
        return { x, y, width, height };
      }
      default: throw new Error(`unknown request ${req.kind}`);
    }
  }

  // The answer goes back as JSON text: the driver hands results on through a JSON object of its
  // own that does not keep the order of an object's keys, and tests compare key orders.
  const toJson = JSON.stringify;
  const answer = (done, reply) => {
    try {
      done(toJson(reply));
    } catch (err) {
      done(toJson({ error: `the result cannot be sent back: ${err && err.message}`, workers }));
    }
  };
  window.__hostLane = {
    call(req, done) {
      Promise.resolve().then(() => run(req)).then(
        (value) => answer(done, { value: wire(value), workers }),
        (err) => answer(done, { error: String((err && (err.stack || err.message)) || err), timeout: Boolean(err && err.timeout), workers }));
    },
  };
}

export const helpersSource = `(${hostLaneHelpers.toString()})();`;
