#!/usr/bin/env node
// The whole default render job, RENDER pressed → download link shown, in
// Chromium: wall time, the longest task on the page thread meanwhile
// (PerformanceObserver long tasks), the longest gap between animation frames,
// the longest delay of real key presses sent during the job, and how many
// frames the live view drew meanwhile.
import { cpus, loadavg } from 'node:os';
import { launchBrowser, openPage, hideGate } from '../../tests/e2e/lib/browser.mjs';

const RUNS = Number(process.env.BENCH_RUNS || 3);

async function oneRun(browser) {
  const page = await openPage(browser, { width: 1600, height: 900 });
  await hideGate(page);
  await page.waitForFunction(() => window.QUILL && window.QUILL.render && window.QUILL.red3o, null, { timeout: 60000 });
  await page.evaluate(() => window.QUILL.red3o.whenSceneReady());
  await page.waitForTimeout(1000); // let start-up work settle before measuring

  await page.evaluate(() => {
    const m = (window.benchRender = { longTasks: [], maxFrameGap: 0, maxInputDelay: 0, inputs: 0 });
    m.observer = new PerformanceObserver((list) => { for (const e of list.getEntries()) m.longTasks.push(e.duration); });
    m.observer.observe({ type: 'longtask' });
    let last = performance.now();
    const tick = (now) => { m.maxFrameGap = Math.max(m.maxFrameGap, now - last); last = now; if (!m.done) requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
    window.addEventListener('keydown', (e) => { m.inputs++; m.maxInputDelay = Math.max(m.maxInputDelay, performance.now() - e.timeStamp); }, true);
    m.liveBefore = window.QUILL.red3o.stats().liveFrames;
    const readout = document.getElementById('gifReadout');
    m.started = performance.now();
    new MutationObserver(() => {
      if (!m.ended && document.querySelector('#result a.dl')) m.ended = performance.now();
    }).observe(document.getElementById('result'), { childList: true, subtree: true });
    m.readout = readout;
  });
  await page.evaluate(() => { window.benchRender.started = performance.now(); document.getElementById('renderBtn').click(); });

  // Real key presses through the browser's input pipeline while the job runs.
  const deadline = Date.now() + 300000;
  while (!(await page.evaluate(() => Boolean(window.benchRender.ended) || /^(ERROR|STOPPED)/.test(window.benchRender.readout.textContent)))) {
    if (Date.now() > deadline) throw new Error('render did not finish in 5 minutes');
    await page.keyboard.press('Shift');
    await page.waitForTimeout(150);
  }
  const m = await page.evaluate(() => {
    const b = window.benchRender;
    b.done = true;
    b.observer.disconnect();
    return {
      readout: b.readout.textContent,
      wall: b.ended - b.started,
      longest: Math.max(0, ...b.longTasks),
      longTasks: b.longTasks.length,
      maxFrameGap: b.maxFrameGap,
      maxInputDelay: b.maxInputDelay,
      inputs: b.inputs,
      liveFrames: window.QUILL.red3o.stats().liveFrames - b.liveBefore,
      frameDraws: performance.getEntriesByName('red3o-render-frame').map((e) => e.duration),
    };
  });
  await page.context().close();
  if (!m.readout.startsWith('DONE')) throw new Error(`render ended with "${m.readout}"`);
  return m;
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

async function main() {
  const browser = await launchBrowser();
  const runs = [];
  try {
    for (let i = 0; i < RUNS; i++) {
      const r = await oneRun(browser);
      runs.push(r);
      console.log(`  run ${i + 1}/${RUNS}: ${r.readout} in ${r.wall.toFixed(0)} ms, longest task ${r.longest.toFixed(0)} ms`);
    }
  } finally {
    await browser.close();
  }
  const col = (f, digits = 0) => runs.map((r) => f(r).toFixed(digits).padStart(8)).join('') + `   median ${median(runs.map(f)).toFixed(digits)}`;
  console.log(`\nload average ${loadavg()[0].toFixed(1)} on ${cpus().length} cores`);
  console.log('Default render job (HELM-11, 1:1 at 480, 24 frames), RENDER → link, Chromium with a software WebGL renderer');
  console.log(`  wall time (ms)                        ${col((r) => r.wall)}`);
  console.log(`  longest page-thread task (ms)         ${col((r) => r.longest)}`);
  console.log(`  long tasks (> 50 ms)                  ${col((r) => r.longTasks)}`);
  console.log(`  longest gap between anim. frames (ms) ${col((r) => r.maxFrameGap)}`);
  console.log(`  longest key-press delay (ms)          ${col((r) => r.maxInputDelay)}   (${runs.map((r) => r.inputs).join('/')} presses)`);
  console.log(`  live-view frames drawn meanwhile      ${col((r) => r.liveFrames)}`);
  console.log(`  longest output-frame draw (ms)        ${col((r) => Math.max(...r.frameDraws))}`);
  console.log(`  median output-frame draw (ms)         ${col((r) => median(r.frameDraws))}`);
  console.log('  (the frame draws are WebGL on the page thread; the stage and GIF encoding run on workers)');
}

main().catch((err) => { console.error(`bench-render: ${err.stack || err.message}`); process.exit(1); });
