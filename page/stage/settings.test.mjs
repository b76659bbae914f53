import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createStageSettings, stageOptions } from './settings.js';

test('each call reads the shared settings as they are at that moment, with the caller\'s own palette', () => {
  const shared = createStageSettings();
  const red3o = { palette: 'duo', color: '#2e3fcf', bg: '#f5a623' };
  const vazaz = { palette: 'gray', color: '#2e3fcf', bg: '#f5a623' };
  assert.deepEqual(stageOptions(shared, red3o), { dither: 'bayer8', levels: 2, crtBake: false, crtAmount: 70, crtScan: 3, ...red3o });
  Object.assign(shared, { dither: 'floyd', levels: 5, crtBake: true });
  assert.deepEqual(stageOptions(shared, vazaz), { dither: 'floyd', levels: 5, crtBake: true, crtAmount: 70, crtScan: 3, ...vazaz });
  assert.equal(stageOptions(shared, red3o).palette, 'duo');
});

test('two sets never share their values', () => {
  const one = createStageSettings();
  const other = createStageSettings();
  one.levels = 9;
  assert.equal(other.levels, 2);
});
