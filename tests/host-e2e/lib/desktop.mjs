// A throwaway X desktop (Xvfb + openbox) and helpers to look at and drive real windows in it.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { before, after } from 'node:test';

export const SCREEN = { width: 1920, height: 1080 };

export async function waitFor(check, { timeout = 15000, interval = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

export async function startDesktop({ width = SCREEN.width, height = SCREEN.height } = {}) {
  // Xvfb takes a free display itself and says which on fd 3. Looking for a free number and then
  // starting a server on it raced when test files started their desktops at once: two took one
  // display, the loser's exit unseen yet, and typed into each other's windows.
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  const display = await new Promise((resolve, reject) => {
    let said = '';
    const timer = setTimeout(() => { xvfb.kill(); reject(new Error('could not start Xvfb')); }, 10000);
    xvfb.stdio[3].on('data', (chunk) => {
      said += chunk;
      if (!said.includes('\n')) return;
      clearTimeout(timer);
      resolve(`:${said.trim()}`);
    });
    xvfb.once('exit', () => { clearTimeout(timer); reject(new Error('could not start Xvfb')); });
  });
  const env = { ...process.env, DISPLAY: display };
  delete env.WAYLAND_DISPLAY;
  const answers = (...args) => { try { execFileSync(args[0], args.slice(1), { env, stdio: 'pipe' }); return true; } catch { return false; } };
  // The socket appears before the server takes clients: wait until it answers.
  await waitFor(() => answers('xprop', '-root', '_NET_SUPPORTING_WM_CHECK') || xvfb.exitCode !== null, { what: 'Xvfb to answer' });
  let wm = null;
  for (let attempt = 0; attempt < 3 && !wm; attempt++) {
    const proc = spawn('openbox', [], { env, stdio: 'ignore' });
    const up = await waitFor(() => proc.exitCode !== null ||
      /window id/.test((() => { try { return execFileSync('xprop', ['-root', '_NET_SUPPORTING_WM_CHECK'], { env }).toString(); } catch { return ''; } })()),
    { what: 'openbox' }).catch(() => false);
    if (up && proc.exitCode === null) wm = proc; else proc.kill();
  }
  if (!wm) { xvfb.kill(); throw new Error('could not start openbox'); }

  const desktop = {
    display,
    env,
    x(cmd, ...args) { return execFileSync(cmd, args, { env, stdio: ['ignore', 'pipe', 'pipe'] }).toString(); },
    async stop() {
      const gone = (proc) => (proc.exitCode !== null || proc.signalCode !== null ? null : new Promise((r) => proc.once('exit', r)));
      const ends = [gone(wm), gone(xvfb)];
      wm.kill();
      xvfb.kill();
      await Promise.all(ends);
    },
    findWindow(name) {
      try { return desktop.x('xdotool', 'search', '--onlyvisible', '--name', `^${name}$`).trim().split('\n')[0] || null; } catch { return null; }
    },
    geometry(id) {
      const info = desktop.x('xwininfo', '-id', id);
      const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
      return { x: num('Absolute upper-left X'), y: num('Absolute upper-left Y'), width: num('Width'), height: num('Height') };
    },
    prop(id, name) { return desktop.x('xprop', '-id', id, name); },
    // Largest channel value (0..255) and the mean colour of a screen rectangle.
    look({ x, y, width, height }) {
      const out = desktop.x('import', '-silent', '-window', 'root', '-crop', `${width}x${height}+${x}+${y}`, '+repage',
        '-format', '%[fx:int(255*maxima)] %[fx:int(255*mean.r)] %[fx:int(255*mean.g)] %[fx:int(255*mean.b)]', 'info:');
      const [max, r, g, b] = out.trim().split(/\s+/).map(Number);
      return { max, mean: { r, g, b } };
    },
    screenshot(path) { desktop.x('import', '-silent', '-window', 'root', path); },
    xdotool(...args) { return desktop.x('xdotool', ...args); },
  };
  return desktop;
}

export function tempHome() {
  const dir = mkdtempSync(join(tmpdir(), 'quillmor-e2e-'));
  // A killed program's web processes outlive it for a moment and may still be writing their
  // caches here: removal is retried, and what they leave behind is only reported.
  const remove = () => {
    try {
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    } catch (err) {
      process.stderr.write(`could not remove ${dir}: ${err.message}\n`);
    }
  };
  return { dir, remove };
}

/**
 * One desktop and one temporary home for the tests of a file: started before them, removed after.
 * `desktop` and `home` are filled in once the tests start; `open()` starts `bin` there and waits
 * for its window.
 */
export function desktopForTests(bin) {
  const desktop = {};
  const home = {};
  before(async () => {
    Object.assign(desktop, await startDesktop());
    Object.assign(home, tempHome());
  });
  after(async () => {
    if (desktop.stop) await desktop.stop();
    if (home.remove) home.remove();
  });
  async function open(extraEnv = {}, args = []) {
    const host = launchHost(bin, desktop, home.dir, extraEnv, args);
    const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: 'the window; ' + host.stderr });
    return { host, id };
  }
  return { desktop, home, open };
}

/**
 * Drags `paths` from a file-manager-like window (the drag source test program) to the screen
 * point `to` in twenty steps, waits for `ready()` (the target has seen the drag), lets go and
 * closes the source window.
 */
export async function dragFiles(desktop, sourceBin, paths, to, { ready = () => sleep(300) } = {}) {
  const source = spawn(sourceBin, paths, { env: desktop.env, stdio: 'ignore' });
  try {
    const sourceId = await waitFor(() => desktop.findWindow('drag source'), { what: 'the drag source' });
    const src = desktop.geometry(sourceId);
    const from = { x: src.x + 60, y: src.y + 60 };
    desktop.xdotool('mousemove', String(from.x), String(from.y), 'mousedown', '1');
    for (let step = 1; step <= 20; step++) {
      const x = Math.round(from.x + ((to.x - from.x) * step) / 20);
      const y = Math.round(from.y + ((to.y - from.y) * step) / 20);
      desktop.xdotool('mousemove', String(x), String(y));
      // Real pointer motion at a hand's pace: each step must reach the source and target as its own X event.
      await sleep(40);
    }
    await ready();
    desktop.xdotool('mouseup', '1');
    // The source must stay up while the target fetches the dropped data; it says nothing when that is done.
    await sleep(500);
  } finally {
    source.kill();
    await waitFor(() => !desktop.findWindow('drag source'), { what: 'the drag source to close' }).catch(() => {});
  }
}

/** The newest state the page probe of a shipped-page test build has reported. */
export const latestState = (host) => [...host.reports].reverse().find((r) => r.what === 'state');

/**
 * The newest probe state that satisfies `check`, waiting for one. Only reports from the
 * `after`th on count, so a state from before an action never answers for it. A failure names
 * the page's last state. Waits generously by default: a busy machine takes its time over a page
 * of several megabytes.
 */
export function stateWhere(host, check, what, timeout = 240000, after = 0) {
  return waitFor(() => host.reports.slice(after).reverse().find((r) => r.what === 'state' && !r.error && check(r)), { what, timeout })
    .catch((error) => { throw new Error(`${error.message}; the page's last state: ${JSON.stringify(latestState(host))}`); });
}

/** Calls `onLine` with each whole line a stream writes (a child's stdout or stderr). */
export function eachLine(stream, onLine) {
  let buffer = '';
  stream.on('data', (chunk) => {
    buffer += chunk;
    let nl;
    while ((nl = buffer.indexOf('\n')) >= 0) {
      const line = buffer.slice(0, nl);
      buffer = buffer.slice(nl + 1);
      onLine(line);
    }
  });
}

// Starts the host and collects what the test page reports on its console ("QTEST {json}").
export function launchHost(bin, desktop, home, extraEnv = {}, args = []) {
  const env = {
    ...desktop.env,
    HOME: home,
    XDG_DATA_HOME: join(home, 'data'),
    XDG_CACHE_HOME: join(home, 'cache'),
    XDG_CONFIG_HOME: join(home, 'config'),
    ...extraEnv,
  };
  const proc = spawn(bin, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const reports = [];
  let stderr = '';
  // WebKit writes the page's console messages to standard error, beside the host's own lines.
  eachLine(proc.stderr, (line) => {
    const at = line.indexOf('CONSOLE LOG QTEST ');
    if (at >= 0) reports.push(JSON.parse(line.slice(at + 18)));
    else stderr += line + '\n';
  });
  proc.stdout.resume();
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    proc,
    reports,
    get stderr() { return stderr; },
    exited,
    // The first report of this kind after `after` reports (to wait for new ones).
    report(what, { after = 0, timeout = 20000 } = {}) {
      return waitFor(() => reports.slice(after).find((r) => r.what === what), { timeout, what: `report ${what}; stderr: ${stderr}` });
    },
    async kill() {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill('SIGKILL');
      await exited;
    },
  };
}
