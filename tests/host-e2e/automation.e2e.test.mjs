// WebDriver automation: the shipped program refuses to be driven, the test build hands its one
// view to the driver's session with the page, origin and bridge as shipped.
import { describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { resolve } from 'node:path';
import { desktopForTests } from './lib/desktop.mjs';
import { openPage, ROOT } from '../e2e/lib/browser.mjs';
import { launchHostBrowser } from '../e2e/lib/host-engine.mjs';

const SHIPPED = resolve(process.env.QUILLMOR_BUILD_DIR || 'build', 'quillmor');

describe('automation', { skip: !existsSync(SHIPPED) && `no shipped build at ${SHIPPED}` }, () => {
  const { desktop, home } = desktopForTests(SHIPPED);

  // The way WebKitWebDriver starts a browser: its inspector port in the environment, --automation.
  const startedLikeTheDriver = (env, args) => {
    const child = spawn(SHIPPED, args, { env: { ...desktop.env, HOME: home.dir, ...env }, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (c) => { stderr += c; });
    return new Promise((done) => child.once('exit', (code) => done({ code, stderr })));
  };

  it('the shipped program started the way the driver starts a browser refuses and says why', async () => {
    for (const [env, args, says] of [
      [{ WEBKIT_INSPECTOR_SERVER: '127.0.0.1:45678' }, ['--automation'], /does not allow automation .*--automation and WEBKIT_INSPECTOR_SERVER/],
      [{ WEBKIT_INSPECTOR_SERVER: '127.0.0.1:45678' }, [], /does not allow automation .*WEBKIT_INSPECTOR_SERVER set/],
      [{}, ['--automation'], /does not allow automation .*--automation/],
    ]) {
      const { code, stderr } = await startedLikeTheDriver(env, args);
      assert.equal(code, 2, stderr);
      assert.match(stderr, says);
      assert.doesNotMatch(stderr, /compositing:/, 'it stops before it opens anything');
    }
  });

  it('the test build, started by WebKitWebDriver, serves the shipped page from the app origin with the bridge', async () => {
    const browser = await launchHostBrowser(ROOT);
    try {
      const page = await openPage(browser);
      const facts = await page.evaluate(async () => ({
        origin: location.origin,
        bridge: '__HOST__' in window,
        version: await window.__HOST__.app.getVersion(),
        console: Boolean(document.getElementById('divura')),
      }));
      assert.deepEqual(facts, { origin: 'quillmor://app', bridge: true, version: '0.1.0', console: true });
    } finally {
      await browser.close();
    }
  });
});
