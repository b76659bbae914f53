import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { BOOT_LOG, bootLog, nominalBootMs, fetchRows } from './boot-script.js';

const art = (name) => readFileSync(new URL(name, import.meta.url), 'utf8').replace(/\n+$/, '').split('\n');

test('the boot lasts between 15 and 25 seconds at its real pace', () => {
  const ms = nominalBootMs();
  assert.ok(ms >= 15000 && ms <= 25000, `${ms} ms`);
  assert.ok(BOOT_LOG.every(([wait, line]) => wait > 0 && typeof line === 'string' && line.length > 0));
});

test('the emblem is a full 107 × 36 grid and the fetch logo 41 columns wide', () => {
  const emblem = art('./emblem.txt');
  assert.equal(emblem.length, 36);
  assert.deepEqual([...new Set(emblem.map((l) => l.length))], [107]);
  const logo = art('./fetch-logo.txt');
  assert.ok(logo.length > 0 && logo.every((l) => l.length === 41));
  // Only printable ASCII: every glyph takes exactly one cell in any monospace face.
  for (const line of [...emblem, ...logo]) assert.match(line, /^[\x20-\x7e]+$/);
});

test('the readout reports the page uptime in whole minutes', () => {
  const uptime = (ms) => fetchRows(ms).find(([k]) => k === 'UPTIME:')[1];
  assert.equal(uptime(59_999), '0 min');
  assert.equal(uptime(125_000), '2 min');
});

test('past chapter 1 the log and the readout find the cache open and ASA up, at the same pace', () => {
  const fresh = bootLog();
  const opened = bootLog({ chapterOne: true });
  assert.deepEqual(fresh, BOOT_LOG);
  assert.deepEqual(opened.map(([wait]) => wait), fresh.map(([wait]) => wait));
  const changed = opened.filter(([, line], i) => line !== fresh[i][1]).map(([, line]) => line.replace(/ \.{2,} /, ' … '));
  assert.deepEqual(changed, [
    '[    0.161300] mail: cache /var/spool/quill … unsealed',
    '[    0.170041] uplink: ASA (Attack and Securities Advisor) … ONLINE',
    '[    0.170046] uplink: carrier on tty/d0, line 7 still open',
    '[ WARN ] Mounted /var/spool/quill … 2 archives salvaged',
  ]);
  // Every fresh line that tells of a sealed cache or an offline uplink is gone.
  assert.ok(!opened.some(([, line]) => /\bsealed\b|OFFLINE|no carrier/.test(line)));
  const rows = (state) => Object.fromEntries(fetchRows(0, state).filter(([k]) => k === 'UPLINK:' || k === 'MAIL:'));
  assert.deepEqual(rows(), { 'UPLINK:': 'ASA offline', 'MAIL:': 'cache sealed' });
  assert.deepEqual(rows({ chapterOne: true }), { 'UPLINK:': 'ASA online', 'MAIL:': 'cache unsealed' });
});
