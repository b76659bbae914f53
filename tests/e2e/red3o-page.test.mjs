// The RED3O page in real Chromium: its controls and defaults, the 16:9 viewport and crop
// guide, the sources, the live view's rendering rules, and the frame API for the render job.
import test from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';
import { pyramidObj } from './red3o-fixtures.mjs';

let browser;
test.before(async () => { browser = await launchBrowser(); });
test.after(() => browser?.close());

async function freshPage() {
  const page = await openPage(browser);
  await hideGate(page);
  await page.waitForFunction(() => window.QUILL && window.QUILL.red3o);
  await page.evaluate(() => window.QUILL.red3o.whenSceneReady());
  return page;
}

// [id, min, max, step, default, readout at start (null: no readout)]
const SLIDERS = [
  ['tgGrid', '16', '128', '4', '72', '72'],
  ['tgRelief', '0', '120', '2', '40', '40'],
  ['tgFloor', '0', '90', '2', '0', '0%'],
  ['depth', '2', '60', '1', '60', '60'],
  ['scale', '0.2', '3', '0.05', '0.55', '0.55x'],
  ['rotX', '-180', '180', '1', '0', '0°'], ['rotY', '-180', '180', '1', '0', '0°'], ['rotZ', '-180', '180', '1', '0', '0°'],
  ['posX', '-80', '80', '1', '0', '0'], ['posY', '-80', '80', '1', '0', '0'], ['posZ', '-120', '120', '1', '0', '0'],
  ['speed', '0.2', '3', '0.1', '1', null],
];

const SELECTS = {
  font: [['helvetiker_bold', 'helvetiker_regular', 'optimer_bold', 'gentilis_bold', 'droid_sans_bold', 'droid_serif_bold'], 'helvetiker_bold'],
  demoModel: [['none', 'helm', 'knot', 'ico'], 'helm'],
  tgStyle: [['solid', 'wire', 'points'], 'solid'],
  material: [['matte', 'metal', 'glass', 'plastic', 'neon'], 'plastic'],
  bgmode: [['transparent', 'solid'], 'solid'],
  aspect: [['1x1', '4x3', '3x4', '16x9', '9x16'], '1x1'],
  basesize: [['240', '320', '480'], '480'],
  framecount: [['24', '36', '48'], '24'],
};

test('defaults: every control with its range, default and readout; the page starts on MODEL with HELM-11', async () => {
  const page = await freshPage();
  const state = await page.evaluate(({ SLIDERS, SELECTS }) => {
    const $ = (id) => document.getElementById(id);
    // Shown: laid out and not hidden in place (✕ keeps its place beside RENDER while unseen).
    const visible = (id) => $(id).getClientRects().length > 0 && getComputedStyle($(id)).visibility !== 'hidden';
    return {
      sliders: SLIDERS.map(([id]) => [id, $(id).min, $(id).max, $(id).step, $(id).value, $(`${id}Label`)?.textContent ?? null]),
      selects: Object.fromEntries(Object.keys(SELECTS).map((id) => [id, [[...$(id).options].map((o) => o.value), $(id).value, $(id).classList.contains('qmsel-native')]])),
      src: document.querySelector('input[name="src"]:checked').id,
      blocks: ['srcTextOpts', 'srcModelOpts', 'srcTargetOpts'].map(visible),
      text: [$('text').value, $('text').maxLength],
      checks: ['overrideMat', 'tgSrcColor', 'flatShade', 'lowres'].map((id) => $(id).checked),
      colours: [$('color').value, $('bgcolor').value],
      statuses: [$('modelStatus').textContent, $('tgStatus').textContent, $('gifReadout').textContent, $('gifLamp').className, $('result').children.length],
      buttons: [$('renderBtn').textContent, visible('renderBtn'), $('stopBtn').textContent, visible('stopBtn'), $('modelFileBtn').textContent],
      canvases: ['glCanvas', 'overlay'].map((id) => [$(id).width, $(id).height]),
      label: $('gifVpLabel').textContent,
      shows: window.QUILL.red3o.stats().triangles,
    };
  }, { SLIDERS, SELECTS });
  assert.deepEqual(state.sliders, SLIDERS);
  for (const [id, [values, def]] of Object.entries(SELECTS)) assert.deepEqual(state.selects[id], [values, def, true], id);
  assert.equal(state.src, 'srcModel');
  assert.deepEqual(state.blocks, [false, true, false]);
  assert.deepEqual(state.text, ['QUILLMOR', 64]);
  assert.deepEqual(state.checks, [true, false, true, true]);
  assert.deepEqual(state.colours, ['#2e3fcf', '#f5a623']);
  assert.deepEqual(state.statuses, ['NO FILE LOADED', 'NO IMAGE — LOAD ONE IN VAZAZ', 'IDLE', 'lamp', 0]);
  assert.deepEqual(state.buttons, ['► RENDER', true, '✕', false, '▲ LOAD FILE…']);
  assert.deepEqual(state.canvases, [[480, 270], [480, 270]]);
  assert.equal(state.label, 'CROP 1:1 · 480×480');
  assert.ok(state.shows > 3000, 'the viewport shows HELM-11');
  assert.deepEqual(page.errors.map(String), []);
  await page.close();
});

test('viewport stays 16:9 for every aspect; only the crop guide and its label change', async () => {
  const page = await freshPage();
  const rows = await page.evaluate(async () => {
    const $ = (id) => document.getElementById(id);
    const out = [];
    for (const aspect of ['1x1', '4x3', '3x4', '16x9', '9x16']) {
      $('aspect').value = aspect;
      $('aspect').dispatchEvent(new Event('change', { bubbles: true }));
      const r = $('red3oViewport').getBoundingClientRect();
      const g = $('glCanvas').getBoundingClientRect();
      const alphaAt = (x) => $('overlay').getContext('2d').getImageData(x, 135, 1, 1).data[3];
      const s = window.QUILL.red3o.getRenderSettings();
      out.push({ aspect, ratio: r.width / r.height, canvasRatio: g.width / g.height, backing: [$('glCanvas').width, $('glCanvas').height],
        label: $('gifVpLabel').textContent, edge: alphaAt(3), centre: alphaAt(240), size: [s.width, s.height] });
    }
    return out;
  });
  const expected = {
    '1x1': ['CROP 1:1 · 480×480', [480, 480]], '4x3': ['CROP 4:3 · 480×360', [480, 360]], '3x4': ['CROP 3:4 · 360×480', [360, 480]],
    '16x9': ['CROP 16:9 · 480×270', [480, 270]], '9x16': ['CROP 9:16 · 270×480', [270, 480]],
  };
  for (const r of rows) {
    assert.ok(Math.abs(r.ratio - 16 / 9) < 0.02, `${r.aspect}: viewport ${r.ratio}`);
    assert.ok(Math.abs(r.canvasRatio - 16 / 9) < 0.02, `${r.aspect}: canvas stretched over the frame`);
    assert.deepEqual(r.backing, [480, 270]);
    assert.equal(r.label, expected[r.aspect][0]);
    assert.deepEqual(r.size, expected[r.aspect][1]);
    assert.equal(r.centre, 0, `${r.aspect}: kept area is clear`);
    // The outer band is dimmed for every aspect narrower than the frame.
    assert.equal(r.edge > 0, r.aspect !== '16x9', `${r.aspect}: edge dimming`);
  }
  await page.close();
});

test('switching the source back and forth keeps STRING, FONT, the model and the TARGET settings', async () => {
  const page = await freshPage();
  await page.setInputFiles('#modelFile', { name: 'pyramid.obj', mimeType: 'text/plain', buffer: pyramidObj() });
  await page.waitForFunction(() => document.getElementById('modelStatus').textContent.startsWith('LOADED'));
  const result = await page.evaluate(async () => {
    const $ = (id) => document.getElementById(id);
    const pickSource = (id) => { $(id).click(); };
    const setSelect = (id, v) => { $(id).value = v; $(id).dispatchEvent(new Event('change', { bubbles: true })); };
    const seen = [];
    pickSource('srcText');
    $('text').value = 'HELLO 3D';
    $('text').dispatchEvent(new Event('input', { bubbles: true }));
    setSelect('font', 'optimer_bold');
    seen.push(['text', window.QUILL.red3o.stats().triangles, ['srcTextOpts', 'srcModelOpts', 'srcTargetOpts'].map((b) => !$(b).classList.contains('hidden'))]);
    pickSource('srcTarget');
    $('tgGrid').value = '40'; $('tgGrid').dispatchEvent(new Event('input', { bubbles: true }));
    setSelect('tgStyle', 'points');
    $('tgSrcColor').click();
    pickSource('srcModel');
    seen.push(['model', window.QUILL.red3o.stats().triangles]);
    pickSource('srcText');
    pickSource('srcTarget');
    pickSource('srcModel');
    return {
      seen,
      kept: [$('text').value, $('font').value, $('tgGrid').value, $('tgGridLabel').textContent, $('tgStyle').value, $('tgSrcColor').checked, $('demoModel').value,
        document.querySelector('#font + .qmsel .qmsel-val').textContent],
      model: window.QUILL.red3o.stats().triangles,
    };
  });
  assert.ok(result.seen[0][1] > 100, 'the string is extruded');
  assert.deepEqual(result.seen[0][2], [true, false, false], 'only the TEXT block is shown');
  assert.equal(result.seen[1][1], 6);
  assert.deepEqual(result.kept, ['HELLO 3D', 'optimer_bold', '40', '40', 'points', true, 'none', 'Optimer Bold']);
  assert.equal(result.model, 6, 'the uploaded model is still there');
  await page.close();
});

test('TEXT: at most 64 characters, missing glyphs fall back, every typeface builds', async () => {
  const page = await freshPage();
  await page.click('#srcText');
  await page.fill('#text', 'X'.repeat(80));
  assert.equal((await page.inputValue('#text')).length, 64);
  const tris = await page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    const out = {};
    $('text').value = 'QUILLMOR é Ж 😀';
    for (const f of [...$('font').options].map((o) => o.value)) {
      $('font').value = f;
      out[f] = window.QUILL.red3o.stats().triangles;
    }
    return out;
  });
  for (const [font, n] of Object.entries(tris)) assert.ok(n > 200, `${font}: ${n} triangles`);
  assert.deepEqual(page.errors.map(String), []);
  await page.close();
});

test('TARGET: waits for VAZAZ\'s image, then rebuilds as solid, wireframe and point returns', async () => {
  const page = await freshPage();
  await page.click('#srcTarget');
  assert.equal(await page.textContent('#tgStatus'), 'NO IMAGE — LOAD ONE IN VAZAZ');
  assert.equal(await page.evaluate(() => window.QUILL.red3o.stats().hasObject), false);
  const styles = await page.evaluate(() => {
    const c = document.createElement('canvas');
    c.width = 64; c.height = 32;
    const ctx = c.getContext('2d');
    const g = ctx.createLinearGradient(0, 0, 64, 0);
    g.addColorStop(0, '#000'); g.addColorStop(1, '#fff');
    ctx.fillStyle = g; ctx.fillRect(0, 0, 64, 32);
    window.QUILL.red3o.setSharedImage(c);
    const out = {};
    for (const style of ['solid', 'wire', 'points']) {
      document.getElementById('tgStyle').value = style;
      const st = window.QUILL.red3o.stats();
      out[style] = [st.hasObject, st.materialType, document.getElementById('tgStatus').textContent];
    }
    return out;
  });
  assert.deepEqual(styles.solid.slice(0, 2), [true, 'MeshPhongMaterial']);
  assert.deepEqual(styles.wire.slice(0, 2), [true, 'LineBasicMaterial']);
  assert.deepEqual(styles.points.slice(0, 2), [true, 'PointsMaterial']);
  assert.equal(styles.solid[2], 'IMAGE — 72×36 GRID · 2,592 RETURNS', 'the status names the image (unnamed here)');
  await page.close();
});

// Ways the live view can be out of sight: its page hidden, or the gate back over the console.
const OUT_OF_SIGHT = [
  ['its page is hidden', (on) => { document.querySelector('.modpage[data-mod="red3o"]').style.display = on ? 'none' : ''; }],
  ['the gate covers the console', (on) => { document.getElementById('gateLayer').classList.toggle('hidden', !on); }],
];

for (const [what, set] of OUT_OF_SIGHT) {
  test(`the live view draws no frames while ${what}, and resumes after`, async () => {
    const page = await freshPage();
    const frames = () => page.evaluate(() => window.QUILL.red3o.stats().liveFrames);
    const moreThan = (n) => page.waitForFunction((k) => window.QUILL.red3o.stats().liveFrames > k, n, { timeout: 10000 });
    await moreThan(await frames());
    // Counted in the same turn as the change: a refresh already asked for draws nothing.
    const c = await page.evaluate(`(${set})(true), window.QUILL.red3o.stats().liveFrames`);
    // Display refreshes enough for the live view to have drawn several frames, paced or not.
    await page.evaluate((n) => new Promise((done) => {
      const next = () => (--n > 0 ? requestAnimationFrame(next) : done());
      requestAnimationFrame(next);
    }), 36);
    assert.equal(await frames(), c, 'no frames while out of sight');
    await page.evaluate(`(${set})(false)`);
    await moreThan(c);
    await page.close();
  });
}

test('output frames: BG Transp gives alpha 0 around the object, Solid is opaque, and every look control changes the picture', async () => {
  const page = await freshPage();
  const r = await page.evaluate(async () => {
    const $ = (id) => document.getElementById(id);
    const frame = () => window.QUILL.red3o.renderFrame({ width: 96, height: 96, angle: 0.5 });
    const diff = (a, b) => { let n = 0; for (let i = 0; i < a.data.length; i += 4) if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2] || a.data[i + 3] !== b.data[i + 3]) n++; return n; };
    const solid = frame();
    let minAlpha = 255;
    for (let i = 3; i < solid.data.length; i += 4) minAlpha = Math.min(minAlpha, solid.data[i]);
    $('bgmode').value = 'transparent';
    const transp = frame();
    let opaque = 0, clear = 0;
    for (let i = 3; i < transp.data.length; i += 4) { if (transp.data[i] === 255) opaque++; else if (transp.data[i] === 0) clear++; }
    const corner = transp.data[3];
    $('bgmode').value = 'solid';
    const changes = {};
    const tries = [
      ['material', 'neon'], ['material', 'metal'], ['material', 'matte'], ['material', 'glass'], ['color', '#ff0000'], ['bgcolor', '#00ff00'],
      ['depth', '10'], ['scale', '1.2'], ['rotX', '60'], ['rotY', '60'], ['rotZ', '60'], ['posX', '30'], ['posY', '30'], ['posZ', '60'],
    ];
    for (const [id, v] of tries) {
      const before = $(id).value;
      $(id).value = v;
      changes[`${id}=${v}`] = diff(solid, frame());
      $(id).value = before;
    }
    for (const id of ['flatShade', 'lowres']) {
      $(id).checked = !$(id).checked;
      changes[id] = diff(solid, frame());
      $(id).checked = !$(id).checked;
    }
    const s = window.QUILL.red3o.getRenderSettings();
    return { minAlpha, opaque, clear, corner, changes, size: [solid.width, solid.height], settings: [s.width, s.height, s.frames, s.palette, s.color, s.bgcolor, s.transparent, s.stage.dither, s.stage.levels] };
  });
  assert.equal(r.minAlpha, 255);
  assert.equal(r.corner, 0);
  assert.ok(r.opaque > 96 * 96 * 0.05, `the object stays opaque (${r.opaque} pixels)`);
  assert.ok(r.clear > 96 * 96 * 0.5, `the background is alpha 0 (${r.clear} pixels)`);
  for (const [what, n] of Object.entries(r.changes)) assert.ok(n > 20, `${what} changes the frame (${n} pixels)`);
  assert.deepEqual(r.settings, [480, 480, 24, 'duo', '#2e3fcf', '#f5a623', false, 'bayer8', 2]);
  await page.close();
});

test('FLAT-SHADE shows hard facets with every MATERIAL, and no material draws a warning', async () => {
  const page = await freshPage();
  const warnings = [];
  page.on('console', (msg) => { if (msg.type() === 'warning' || msg.type() === 'error') warnings.push(msg.text()); });
  const r = await page.evaluate(() => {
    const $ = (id) => document.getElementById(id);
    // The knot's smooth normals make shading vary inside every facet, so flat and smooth differ everywhere.
    $('demoModel').value = 'knot';
    const frame = () => window.QUILL.red3o.renderFrame({ width: 96, height: 96, angle: 0.5 });
    const diff = (a, b) => { let n = 0; for (let i = 0; i < a.data.length; i += 4) if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2]) n++; return n; };
    const out = {};
    for (const kind of ['matte', 'metal', 'glass', 'plastic', 'neon']) {
      $('material').value = kind;
      $('flatShade').checked = true;
      const flat = frame();
      const flatType = window.QUILL.red3o.stats().materialType;
      $('flatShade').checked = false;
      out[kind] = { changed: diff(flat, frame()), type: flatType };
    }
    return out;
  });
  for (const [kind, { changed }] of Object.entries(r)) assert.ok(changed > 100, `${kind}: FLAT-SHADE changes ${changed} pixels`);
  assert.equal(r.matte.type, 'MeshPhongMaterial');
  assert.deepEqual(warnings, []);
  assert.deepEqual(page.errors, []);
  await page.close();
});
