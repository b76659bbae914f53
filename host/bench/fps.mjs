// Frame-rate benchmark of the host under Xvfb + openbox: exec → gate painted, frames per second and
// worst frame at the idle gate and on the console after the boot, for each compositing path.
// Usage: node host/bench/fps.mjs   (BUILD_DIR=build; CONSOLE=0 to skip the boot)
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { startDesktop, tempHome, waitFor, eachLine } from '../../tests/host-e2e/lib/desktop.mjs';

const BUILD = process.env.BUILD_DIR || 'build';
const BIN = join(BUILD, 'host', 'quillmor-bench');
const WITH_CONSOLE = process.env.CONSOLE !== '0';

function launch(desktop, home, args, extraEnv) {
  const env = { ...desktop.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache'), ...extraEnv };
  const t0 = Date.now();
  const proc = spawn(BIN, args, { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const run = { proc, t0, gate: null, fps: [], line: '' };
  const onLine = (line) => {
    let m;
    if ((m = /QBENCH (?:gate-painted|painted-without-gate) (\d+)/.exec(line))) run.gate = Number(m[1]) - t0;
    else if ((m = /QBENCH fps (\S+) (\d+) (\d+)/.exec(line))) run.fps.push({ fps: Number(m[1]), worst: Number(m[2]), at: Number(m[3]) });
    else if (/quillmor: compositing/.test(line)) run.line = line;
  };
  eachLine(proc.stdout, onLine);
  eachLine(proc.stderr, onLine);
  return run;
}

// The first window that starts after `since` (ms epoch).
const windowAfter = (run, since) => waitFor(() => run.fps.find((f) => f.at - 4000 >= since), { timeout: 180000, what: 'an fps window' });

// What the host chooses here, beside forced acceleration (what it did before choosing) and
// acceleration with WebKit's DMA-BUF renderer turned off (the other way out WebKit offers).
const cases = [
  ['chosen: ' + (process.env.QUILLMOR_COMPOSITING || 'auto'), [], {}],
  ['accelerated', ['--gpu-compositing'], {}],
  ['accelerated, DMA-BUF off', ['--gpu-compositing'], { WEBKIT_DISABLE_DMABUF_RENDERER: '1' }],
];

const desktop = await startDesktop();
const home = tempHome();
try {
  console.log(`${'case'.padEnd(26)}${'gate ms'.padStart(9)}${'gate fps'.padStart(10)}${'worst'.padStart(7)}${WITH_CONSOLE ? 'console fps'.padStart(13) + 'worst'.padStart(7) : ''}`);
  for (const [name, args, env] of cases) {
    const run = launch(desktop, home.dir, args, env);
    try {
      await waitFor(() => run.gate !== null, { timeout: 180000, what: 'the gate' });
      const gate = await windowAfter(run, Date.now() + 1000);
      let cons = null;
      if (WITH_CONSOLE) {
        const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: 'the window' });
        desktop.xdotool('windowactivate', '--sync', id);
        desktop.xdotool('type', '--delay', '60', 'run quill');
        desktop.xdotool('key', 'Return');
        await sleep(Number(process.env.BOOT_MS || 30000));
        cons = await windowAfter(run, Date.now());
      }
      console.log(`${name.padEnd(26)}${String(run.gate).padStart(9)}${gate.fps.toFixed(1).padStart(10)}${String(gate.worst).padStart(7)}` +
        (cons ? `${cons.fps.toFixed(1).padStart(13)}${String(cons.worst).padStart(7)}` : ''));
    } finally {
      run.proc.kill('SIGKILL');
      await sleep(300);
    }
  }
} finally {
  await desktop.stop();
  await sleep(1000); // the web process may still be writing its caches
  try { home.remove(); } catch (e) { console.error(`left ${home.dir}: ${e.message}`); }
}
