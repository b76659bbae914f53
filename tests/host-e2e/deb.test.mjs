// The Debian package as a user gets it: apt-get installs it, the installed program starts from
// /usr/bin and paints its gate, and removing the package leaves nothing of it behind but the
// user's own data folder. Installing needs root; `make test-deb` names the package in QUILLMOR_DEB.
import { describe, it, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, lstatSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { launchHost, startDesktop, tempHome, waitFor } from './lib/desktop.mjs';
import { waitForGate } from './lib/gate.mjs';

const PKG = 'quillmor';
const APP_ID = 'com.duziruredazader.quillmor';
const DEB = process.env.QUILLMOR_DEB;

const installed = () => spawnSync('dpkg-query', ['-W', '-f=${Status}', PKG], { encoding: 'utf8' }).stdout.includes('install ok installed');
const known = () => spawnSync('dpkg-query', ['-W', PKG], { stdio: 'ignore' }).status === 0;
const run = (cmd, ...args) => execFileSync(cmd, args, {
  encoding: 'utf8',
  stdio: ['ignore', 'pipe', 'pipe'],
  env: { ...process.env, DEBIAN_FRONTEND: 'noninteractive' },
});

function skipReason() {
  if (!DEB) return 'QUILLMOR_DEB names no package (make test-deb builds one and runs this)';
  if (process.getuid() !== 0) return 'needs root: it installs and removes the package with apt-get';
  if (!existsSync(DEB)) return `no package at ${DEB}`;
  if (known()) return `${PKG} is already on this machine: the test would replace and then remove it`;
  return false;
}
const skip = skipReason();

describe('the Debian package', { skip }, () => {
  let files = [];
  const home = tempHome();

  // Whatever happened, the machine is left without the package.
  after(() => {
    if (known()) spawnSync('apt-get', ['remove', '--purge', '-y', '-qq', PKG], { stdio: 'ignore' });
    home.remove();
  });

  it('apt-get installs it and every file is where the package says, as the package holds it', () => {
    run('apt-get', 'install', '-y', '-qq', '-o', 'Dpkg::Use-Pty=0', resolve(DEB));
    assert.ok(installed(), 'installed');
    files = run('dpkg', '-L', PKG).trim().split('\n').filter((p) => p !== '/.');
    for (const path of files) assert.ok(existsSync(path), `${path} is in place`);
    assert.equal(run('dpkg', '--verify', PKG), '', 'every file matches its checksum');

    const regular = new Set(files.filter((p) => lstatSync(p).isFile()));
    for (const path of [
      '/usr/bin/quillmor',
      `/usr/share/applications/${APP_ID}.desktop`,
      `/usr/share/metainfo/${APP_ID}.metainfo.xml`,
      '/usr/share/man/man1/quillmor.1.gz',
      '/usr/share/doc/quillmor/copyright',
      '/usr/share/doc/quillmor/changelog.Debian.gz',
      ...['32x32', '128x128', '256x256'].map((size) => `/usr/share/icons/hicolor/${size}/apps/quillmor.png`),
    ]) assert.ok(regular.has(path), `the package holds ${path}`);
    assert.ok(lstatSync('/usr/bin/quillmor').mode & 0o111, 'the program is executable');

    const metainfo = readFileSync(`/usr/share/metainfo/${APP_ID}.metainfo.xml`, 'utf8');
    assert.match(metainfo, new RegExp(`<launchable type="desktop-id">${APP_ID}\\.desktop</launchable>`));
    assert.match(metainfo, /<release version="0\.1\.0" date="\d{4}-\d\d-\d\d"\/>/);
    const depends = run('dpkg-query', '-W', '-f=${Depends}', PKG);
    assert.match(depends, /libwebkit2gtk-4\.1-0/, 'dependencies come from the binary');
    assert.match(run('dpkg-query', '-W', '-f=${Recommends}', PKG), /gstreamer1\.0-plugins-good/);
  });

  it('the installed program starts from /usr/bin, paints its gate and ends with 0 when closed', async () => {
    const desktop = await startDesktop({ width: 1600, height: 900 });
    const host = launchHost('/usr/bin/quillmor', desktop, home.dir);
    try {
      const id = await waitFor(() => desktop.findWindow('QUILLMOR'), { what: `the window; ${host.stderr}` });
      await waitForGate(desktop, id);
      desktop.xdotool('windowactivate', '--sync', id);
      desktop.xdotool('key', 'alt+F4');
      const end = await Promise.race([host.exited, sleep(15000).then(() => null)]);
      assert.deepEqual(end, { code: 0, signal: null }, host.stderr);
    } finally {
      await host.kill();
      await desktop.stop();
    }
    assert.ok(existsSync(join(home.dir, 'data', APP_ID)), 'the program made its data folder');
  });

  it('removing it leaves nothing of the package, and the user\'s data folder stays', () => {
    const data = join(home.dir, 'data', APP_ID);
    const mark = join(data, 'kept.txt');
    writeFileSync(mark, 'the user\'s\n');
    run('apt-get', 'remove', '-y', '-qq', '-o', 'Dpkg::Use-Pty=0', '--purge', PKG);
    assert.equal(known(), false, 'dpkg forgets the package');

    // A folder of the listing may stay only where another package owns it too.
    const owned = new Set(spawnSync('dpkg', ['-S', ...files], { encoding: 'utf8' }).stdout
      .split('\n').filter(Boolean).map((line) => line.slice(line.lastIndexOf(': ') + 2)));
    const left = files.filter((p) => existsSync(p) && !(lstatSync(p).isDirectory() && owned.has(p)));
    assert.deepEqual(left, [], 'nothing of the package is left');
    assert.equal(readFileSync(mark, 'utf8'), 'the user\'s\n', 'the data folder is the user\'s and stays');
  });
});
