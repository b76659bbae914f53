// Start-up benchmark: exec → the page's first script, and exec → the gate painted, for the host
// and for a minimal WebKitGTK view that loads the same bytes. Median of several runs, side by side.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import { startDesktop, tempHome } from '../../tests/host-e2e/lib/desktop.mjs';

const RUNS = Number(process.env.RUNS || 7);
const BUILD = process.env.BUILD_DIR || 'build';
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

function once(desktop, [bin, ...args], home) {
  return new Promise((resolve, reject) => {
    const env = { ...desktop.env, HOME: home, XDG_DATA_HOME: join(home, 'data'), XDG_CACHE_HOME: join(home, 'cache') };
    const t0 = Date.now();
    const proc = spawn(bin, args.map((a) => a.replace('@HOME@', home)), { env, stdio: ['ignore', 'pipe', 'pipe'] });
    const marks = {};
    let buffer = '';
    const timer = setTimeout(() => { proc.kill('SIGKILL'); reject(new Error(`${bin}: no gate within 120 s`)); }, 120000);
    const onData = (chunk) => {
      buffer += chunk;
      for (const m of buffer.matchAll(/QBENCH (\S+) (\d+)/g)) marks[m[1]] = Number(m[2]) - t0;
      if (marks['gate-painted'] !== undefined || marks['painted-without-gate'] !== undefined) {
        clearTimeout(timer);
        proc.kill('SIGKILL');
        resolve(marks);
      }
    };
    proc.stdout.on('data', onData);
    proc.stderr.on('data', onData);
  });
}

const desktop = await startDesktop();
const home = tempHome();
try {
  const minimal = join(BUILD, 'host', 'bench_minimal_view');
  const subjects = [
    ['host', [join(BUILD, 'host', 'quillmor-bench')]],
    ['minimal view', [minimal, '@HOME@/minimal-data']],
    ['via scheme handler', [minimal, '@HOME@/scheme-data', 'scheme']],
  ];
  const results = {};
  for (const [name] of subjects) results[name] = { first: [], gate: [], marks: [] };
  for (let i = 0; i < RUNS; i++) {
    for (const [name, bin] of subjects) { // interleaved, so drift hits both alike
      const m = await once(desktop, bin, home.dir);
      results[name].first.push(m['first-script']);
      results[name].marks.push(m);
      results[name].gate.push(m['gate-painted'] ?? m['painted-without-gate']);
      if (m['painted-without-gate'] !== undefined) results[name].noGate = true;
    }
  }
  const h = results.host, b = results['minimal view'], s = results['via scheme handler'];
  console.log(`start-up, median of ${RUNS} runs (ms from exec)`);
  console.log(`${''.padEnd(20)}${'host'.padStart(8)}${'minimal'.padStart(10)}${'ratio'.padStart(8)}${'minimal via scheme handler'.padStart(30)}`);
  for (const [label, key] of [['first page script', 'first'], ['gate painted', 'gate']]) {
    const hv = median(h[key]), bv = median(b[key]), sv = median(s[key]);
    console.log(`${label.padEnd(20)}${String(hv).padStart(8)}${String(bv).padStart(10)}${(hv / bv).toFixed(2).padStart(8)}${String(sv).padStart(30)}`);
  }
  // Where the host's time goes once its page runs: the parser reaching the main script, the main
  // script done, the first frame's callbacks, the frame after it (the gate on screen).
  const steps = ['first-script', 'main-parsed', 'main-run', 'first-frame', 'first-frame-done', 'gate-painted'];
  console.log('host, median ms from exec: ' + steps.map((k) => `${k} ${median(h.marks.map((m) => m[k] ?? NaN))}`).join(', '));
  console.log('goal: ratio <= 1.10' + (h.noGate ? ' (this page has no #gateLayer: "gate" is the first paint)' : ''));
} finally {
  home.remove();
  await desktop.stop();
}
