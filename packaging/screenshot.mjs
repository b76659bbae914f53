// The screenshot the AppStream metainfo names: the program as built, started under its own Xvfb
// and openbox with a home of its own, photographed once its gate is painted (what every user
// sees first). Usage: node packaging/screenshot.mjs <program> <out.png> [WIDTHxHEIGHT]
import { launchHost, startDesktop, tempHome, waitFor } from '../tests/host-e2e/lib/desktop.mjs';
import { waitForGate } from '../tests/host-e2e/lib/gate.mjs';

const [program, out, size = '1600x900'] = process.argv.slice(2);
if (!program || !out) {
  console.error('usage: node packaging/screenshot.mjs <program> <out.png> [WIDTHxHEIGHT]');
  process.exit(2);
}
const [width, height] = size.split('x').map(Number);

const desktop = await startDesktop({ width, height });
const home = tempHome();
const host = launchHost(program, desktop, home.dir);
try {
  const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: `the window; ${host.stderr}` });
  await waitForGate(desktop, id);
  desktop.screenshot(out);
  console.log(`screenshot: ${out} (${width}x${height})`);
} catch (error) {
  console.error(`screenshot: ${error.message}\n${host.stderr}`);
  process.exitCode = 1;
} finally {
  await host.kill();
  await desktop.stop();
  home.remove();
}
