// The page-side half of the host lane, run at document start in the host's test build: it runs
// the tests' functions, finds elements by Playwright-style selectors and says where a pointer
// lands on them. It only reads the page; every action is input through the driver.
function hostLaneHelpers() {
  // The workers the page starts, for page.workers(): a worker is live until it is terminated.
  const workers = [];
  let workerIds = 0;
  const PageWorker = window.Worker;
  if (PageWorker) {
    window.Worker = class extends PageWorker {
      constructor(url, options) {
        super(url, options);
        const entry = { id: ++workerIds, url: String(url), closed: false };
        workers.push(entry);
        this.__hostLaneWorker = entry;
      }
      terminate() {
        this.__hostLaneWorker.closed = true;
        return super.terminate();
      }
    };
  }
  // Button presses and releases the page has heard, by event and button, for input given
  // outside the driver.
  const inputSeen = {};
  for (const type of ['mousedown', 'mouseup']) {
    window.addEventListener(type, (e) => { inputSeen[`${type}${e.button}`] = (inputSeen[`${type}${e.button}`] || 0) + 1; }, { capture: true, passive: true });
  }
  const settle = () => new Promise((r) => requestAnimationFrame(() => r()));
  const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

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
  // Engines differ on whether a box under a CSS zoom is given zoomed or not; the reading whose
  // centre hit-tests to the element is the one the viewport shows.
  const box = (el) => {
    const r = el.getBoundingClientRect();
    const z = zoomOf(el);
    const readings = z === 1 ? [1] : [1, z];
    for (const k of readings) {
      if (hits(el, (r.x + r.width / 2) * k, (r.y + r.height / 2) * k)) return { x: r.x * k, y: r.y * k, width: r.width * k, height: r.height * k, hit: true };
    }
    return { x: r.x, y: r.y, width: r.width, height: r.height, hit: false };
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
    const end = performance.now() + req.timeout;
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
          const x = req.position ? b.x + req.position.x * (b.width / el.getBoundingClientRect().width) : b.x + b.width / 2;
          const y = req.position ? b.y + req.position.y * (b.height / el.getBoundingClientRect().height) : b.y + b.height / 2;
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
      if (performance.now() > end) throw Object.assign(new Error(`${req.selector}: ${why} after ${req.timeout} ms`), { timeout: true });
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
        const end = performance.now() + req.timeout;
        for (;;) {
          const v = await (req.isFunction ? f(req.hasArg ? req.arg : undefined) : f());
          if (v) return v;
          if (performance.now() > end) throw Object.assign(new Error('condition not met'), { timeout: true });
          await sleep(req.polling);
        }
      }
      case 'waitSelector': {
        const end = performance.now() + req.timeout;
        for (;;) {
          const [el] = query(req.selector);
          const ok = req.state === 'attached' ? !!el : req.state === 'detached' ? !el : req.state === 'hidden' ? !el || !visible(el) : visible(el);
          if (ok) return true;
          if (performance.now() > end) throw Object.assign(new Error(`${req.selector} not ${req.state} after ${req.timeout} ms`), { timeout: true });
          await settle();
        }
      }
      case 'point': return pointFor(req);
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

  window.__hostLane = {
    call(req, done) {
      Promise.resolve().then(() => run(req)).then(
        (value) => done({ value: wire(value), workers }),
        (err) => done({ error: String((err && (err.stack || err.message)) || err), timeout: Boolean(err && err.timeout), workers }));
    },
  };
}

export const helpersSource = `(${hostLaneHelpers.toString()})();`;
