// The DITHER (SHARED) and CRT BAKE (SHARED) boxes in real Chromium: their
// markup and defaults, readouts that follow the controls, and the shared
// settings that both tools read when they call the stage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';
import { METHODS } from '../../page/stage/methods.js';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function freshPage() {
  const page = await openPage(browser);
  await hideGate(page);
  return page;
}

test('the two boxes sit in one row with their controls and defaults', async () => {
  const page = await freshPage();
  const state = await page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const options = (id) => [...$(id).options].map((o) => [o.value, o.textContent]);
    return {
      heads: ['ditherBox', 'crtBox'].map((id) => $(id).querySelector('.bhd').textContent.trim()),
      sameRow: $('ditherBox').parentElement === $('crtBox').parentElement && $('ditherBox').parentElement.classList.contains('mrow'),
      dither: [options('dither'), $('dither').value, $('dither').classList.contains('qmsel-native')],
      palette: [options('gifPalette'), $('gifPalette').value, $('gifPalette').classList.contains('qmsel-native')],
      sliders: ['levels', 'crtAmount', 'crtScan'].map((id) => [$(id).min, $(id).max, $(id).step, $(id).value, $(`${id}Label`).textContent]),
      bake: $('crtBake').checked,
      notes: [$('gifPaletteNote').textContent, $('crtNote').textContent],
      shared: { ...window.QUILL.sharedStage },
    };
  });
  assert.deepEqual(state.heads, ['DITHER (SHARED)', 'CRT BAKE (SHARED)']);
  assert.ok(state.sameRow);
  // The method list is the stage's registry, in its order.
  assert.deepEqual(state.dither, [METHODS.map((m) => [m.id, m.label]), 'bayer8', true]);
  assert.deepEqual(state.palette, [[['rgb', 'Full RGB'], ['gray', 'Grayscale'], ['duo', 'Duotone']], 'duo', true]);
  assert.deepEqual(state.sliders, [['2', '16', '1', '2', '2'], ['0', '100', '5', '70', '70%'], ['2', '6', '1', '3', '3px']]);
  assert.equal(state.bake, false);
  assert.deepEqual(state.notes, ['duotone uses COLOR + BG', 'phosphor + scanlines + vignette']);
  assert.deepEqual(state.shared, { dither: 'bayer8', levels: 2, crtBake: false, crtAmount: 70, crtScan: 3 });
  assert.deepEqual(page.errors, []);
});

test('readouts and the shared settings follow the controls as they move', async () => {
  const page = await freshPage();
  const after = await page.evaluate(() => {
    const move = (id, value) => {
      const el = document.getElementById(id);
      el.value = String(value);
      el.dispatchEvent(new Event('input', { bubbles: true }));
    };
    move('levels', 7);
    move('crtAmount', 35);
    move('crtScan', 6);
    const bake = document.getElementById('crtBake');
    bake.checked = true;
    bake.dispatchEvent(new Event('change', { bubbles: true }));
    return {
      labels: ['levelsLabel', 'crtAmountLabel', 'crtScanLabel'].map((id) => document.getElementById(id).textContent),
      shared: { ...window.QUILL.sharedStage },
    };
  });
  assert.deepEqual(after.labels, ['7', '35%', '6px']);
  assert.deepEqual(after.shared, { dither: 'bayer8', levels: 7, crtBake: true, crtAmount: 35, crtScan: 6 });
});

test('choosing a method in the custom select reaches the shared settings; the palette stays RED3O\'s own', async () => {
  const page = await freshPage();
  const control = page.locator('#dither + .qmsel');
  await control.locator('.qmsel-btn').click();
  await control.locator('.qmsel-opt[data-value="floyd"]').click();
  const palette = page.locator('#gifPalette + .qmsel');
  await palette.locator('.qmsel-btn').click();
  await palette.locator('.qmsel-opt[data-value="gray"]').click();
  const state = await page.evaluate(() => ({
    dither: document.getElementById('dither').value,
    shared: { ...window.QUILL.sharedStage },
  }));
  assert.equal(state.dither, 'floyd');
  assert.deepEqual(state.shared, { dither: 'floyd', levels: 2, crtBake: false, crtAmount: 70, crtScan: 3 });
});
