// RED3O model files in real Chromium: each fixture goes through the hidden file input as a
// user's pick would, and the status line and the object in the scene are checked.
import test from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';
import { minimalGlb, gltfVersion1, pyramidObj, tetraFbx, noise } from './red3o-fixtures.mjs';

const hugePyramid = () => Buffer.from(pyramidObj().toString().replace(/^v (.*)$/gm, (_, xyz) => `v ${xyz.split(' ').map((n) => Number(n) * 250000).join(' ')}`));

async function pick(page, name, buffer) {
  await page.setInputFiles('#modelFile', { name, mimeType: 'application/octet-stream', buffer });
  await page.waitForFunction(() => !document.getElementById('modelStatus').textContent.startsWith('LOADING'));
  return page.evaluate(() => ({
    status: document.getElementById('modelStatus').textContent,
    triangles: window.QUILL.red3o.stats().triangles,
    demo: document.getElementById('demoModel').value,
  }));
}

test('model files: loaded, refused and broken files each report a plain line, and a refusal keeps the previous object', async (t) => {
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await openPage(browser);
  await hideGate(page);
  await page.evaluate(() => window.QUILL.red3o.whenSceneReady());

  const input = await page.$eval('#modelFile', (el) => ({ accept: el.accept, multiple: el.multiple, type: el.type }));
  assert.deepEqual(input, { accept: '.glb,.gltf,.obj,.fbx', multiple: false, type: 'file' });
  assert.equal(await page.textContent('#modelStatus'), 'NO FILE LOADED');
  const helmTris = await page.evaluate(() => window.QUILL.red3o.stats().triangles);
  assert.ok(helmTris > 3000, `HELM-11 shown at start (${helmTris} triangles)`);

  // [file name, bytes, status, triangles shown afterwards]
  const steps = [
    ['tetra.fbx', tetraFbx(7400), 'LOADED tetra.fbx — 4 TRIS', 4],
    ['old.fbx', tetraFbx(6100), 'REFUSED: FBX 6100 — NEEDS 6400+', 4],
    ['tri.glb', minimalGlb(), 'LOADED tri.glb — 1 TRI', 1],
    ['legacy.gltf', gltfVersion1(), 'REFUSED: glTF 1.0 — NEEDS 2.0', 1],
    ['cut.glb', minimalGlb().subarray(0, 40), 'ERROR: FILE TRUNCATED', 1],
    ['noise.fbx', noise(2048), 'ERROR: FILE UNREADABLE', 1],
    ['pyramid.obj', pyramidObj(), 'LOADED pyramid.obj — 6 TRIS', 6],
    ['empty.glb', Buffer.alloc(0), 'ERROR: FILE EMPTY', 6],
    ['words.obj', Buffer.from('this is not a model\n'), 'ERROR: NO SURFACES IN FILE', 6],
  ];
  for (const [name, bytes, status, triangles] of steps) {
    const got = await pick(page, name, bytes);
    assert.equal(got.status, status, name);
    assert.equal(got.triangles, triangles, `${name}: object shown afterwards`);
    // A loaded file is what "— NONE / UPLOADED —" shows.
    assert.equal(got.demo, 'none', name);
  }
  assert.deepEqual(page.errors.map(String), []);
});

test('a very large model is scaled to fit the view', async (t) => {
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await openPage(browser);
  await hideGate(page);
  await page.evaluate(() => window.QUILL.red3o.whenSceneReady());
  const got = await pick(page, 'huge.obj', hugePyramid());
  assert.equal(got.status, 'LOADED huge.obj — 6 TRIS');
  const cover = await page.evaluate(() => {
    const { data, width, height } = window.QUILL.red3o.renderFrame({ width: 120, height: 120, angle: 0.3 });
    let object = 0, edge = 0;
    for (let y = 0; y < height; y++) for (let x = 0; x < width; x++) {
      const i = (y * width + x) * 4;
      // BG is #f5a623: anything clearly off it is the object.
      const off = Math.abs(data[i] - 0xf5) + Math.abs(data[i + 1] - 0xa6) + Math.abs(data[i + 2] - 0x23) > 40;
      if (off) { object++; if (x === 0 || y === 0 || x === width - 1 || y === height - 1) edge++; }
    }
    return { share: object / (width * height), edge };
  });
  assert.ok(cover.share > 0.03 && cover.share < 0.6, `object covers ${(cover.share * 100).toFixed(1)} % of the frame`);
  assert.equal(cover.edge, 0, 'nothing of it touches the frame edge');
});
