import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { BOOT_LOG, nominalBootMs, fetchRows } from './boot-script.js';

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
