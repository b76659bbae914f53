// RED3O model files in real Chromium: each fixture goes through the hidden file input as a
// user's pick would, and the status line and the object in the scene are checked.
import test from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, openPage, hideGate } from './lib/browser.mjs';
import { untilWorkers } from './lib/workers.mjs';
import {
  minimalGlb, gltfVersion1, pyramidObj, tetraFbx, noise,
  gltfWithNodes, nestedNodes, glbDeclaring, objTriangleFaces, objOnePolygon, nestedFbx,
} from './red3o-fixtures.mjs';

const hugePyramid = () => Buffer.from(pyramidObj().toString().replace(/^v (.*)$/gm, (_, xyz) => `v ${xyz.split(' ').map((n) => Number(n) * 250000).join(' ')}`));

async function pick(page, name, buffer) {
  await page.setInputFiles('#modelFile', { name, mimeType: 'application/octet-stream', buffer }, { timeout: 120000 });
  await page.waitForFunction(() => !document.getElementById('modelStatus').textContent.startsWith('LOADING'), null, { timeout: 120000 });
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

async function modelPage(browser) {
  const page = await openPage(browser);
  // Files of a few megabytes go through the browser's protocol; a busy machine is slow at that.
  page.setDefaultTimeout(120000);
  await hideGate(page);
  await page.evaluate(() => window.QUILL.red3o.whenSceneReady());
  // Every text the status line shows, in order.
  await page.evaluate(() => {
    const el = document.getElementById('modelStatus');
    window.statusSeen = [];
    new MutationObserver(() => window.statusSeen.push(el.textContent)).observe(el, { childList: true, characterData: true, subtree: true });
  });
  return page;
}

/** Workers the page starts from now on, each with whether it has ended. */
function watchWorkers(page) {
  const seen = [];
  page.on('worker', (worker) => {
    const entry = { url: worker.url(), closed: false };
    seen.push(entry);
    worker.on('close', () => { entry.closed = true; });
  });
  return seen;
}

/** Whether every one of `workers` has ended within `ms`. */
function allEnd(page, workers, ms = 15000) {
  return untilWorkers(page, () => workers.every((w) => w.closed), { timeout: ms });
}

/** Of those, the ones that are not the GIF encoder's (its pool may warm up meanwhile). */
async function loadWorkers(page, seen) {
  const gifUrl = await page.evaluate(() => window.QuillGif.pool.url);
  return seen.filter((w) => w.url !== gifUrl);
}

test('hostile and oversized files are refused from their own counts, with the figure; loader errors reach the status line', async (t) => {
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await modelPage(browser);
  await pick(page, 'tri.glb', minimalGlb());

  const loop = [{ children: [1] }, { children: [2] }, { children: [1] }];
  // [file name, bytes, status]; the triangle stays shown after each
  const steps = [
    ['nested.gltf', gltfWithNodes(nestedNodes(100_000)), 'REFUSED: glTF NESTED 100,000 DEEP — LIMIT 256'],
    ['loop.gltf', gltfWithNodes(loop), 'REFUSED: glTF NODE TREE LOOPS'],
    ['crowd.gltf', gltfWithNodes(Array.from({ length: 30_000 }, () => ({}))), 'REFUSED: glTF HAS 30,000 NODES — LIMIT 20,000'],
    ['claims.glb', glbDeclaring({ count: 9_000_000 }), 'REFUSED: 3,000,000 TRIS — LIMIT 2,000,000'],
    ['huge.obj', objOnePolygon(2_500_002), 'REFUSED: 2,500,000 TRIS — LIMIT 2,000,000'],
    ['deep.fbx', nestedFbx(400), 'REFUSED: FBX NESTED 257 DEEP — LIMIT 256'],
    ['past-end.glb', glbDeclaring({ pastEnd: true }), 'ERROR: FILE UNREADABLE'],
  ];
  for (const [name, bytes, status] of steps) {
    const got = await pick(page, name, bytes);
    assert.equal(got.status, status, name);
    assert.equal(got.triangles, 1, `${name}: the triangle loaded before is still shown`);
  }
  assert.deepEqual(page.errors.map(String), []);
});

test('a large OBJ parses on a worker: the count shows while it loads, the page thread stays free, the worker ends', async (t) => {
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await modelPage(browser);
  const workers = watchWorkers(page);
  // Timer turns the page thread takes while the status line says LOADING. Frames would say the
  // same, but their rate follows the glass's cost on a software-rendered page, which on a busy
  // machine leaves too few of them in the window to tell; a parse on the page thread would be
  // one long task, and a 20 ms timer would get in only around it.
  await page.evaluate(() => {
    window.turnsWhileLoading = 0;
    setInterval(() => {
      if (document.getElementById('modelStatus').textContent.startsWith('LOADING')) window.turnsWhileLoading++;
    }, 20);
  });
  const got = await pick(page, 'many.obj', objTriangleFaces(120_000));
  assert.equal(got.status, 'LOADED many.obj — 120,000 TRIS');
  assert.equal(got.triangles, 120_000);
  const seen = await page.evaluate(() => window.statusSeen);
  assert.ok(seen.includes('LOADING many.obj — 120,000 TRIS…'), `the count shows before the geometry is built: ${seen.join(' | ')}`);
  const turns = await page.evaluate(() => window.turnsWhileLoading);
  assert.ok(turns >= 8, `the page thread ran ${turns} timer turns while the file parsed`);
  const objWorkers = await loadWorkers(page, workers);
  assert.equal(objWorkers.length, 1, 'the file went to a worker');
  assert.ok(await allEnd(page, objWorkers), 'the worker has ended');
  assert.deepEqual(page.errors.map(String), []);
});

test('a load past its deadline ends with a clear line, and a newer pick cancels an older load; both end their workers', async (t) => {
  const browser = await launchBrowser();
  t.after(() => browser.close());
  const page = await modelPage(browser);
  await pick(page, 'tri.glb', minimalGlb());
  const workers = watchWorkers(page);
  const slow = objOnePolygon(1_900_002);

  const late = await page.evaluate(async (b64) => {
    const file = new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], 'slow.obj');
    const result = await window.QUILL.red3o.loadModelFile(file, { deadlineMs: 300 });
    return { status: document.getElementById('modelStatus').textContent, ok: result.ok, triangles: window.QUILL.red3o.stats().triangles };
  }, slow.toString('base64'));
  assert.deepEqual(late, { status: 'ERROR: LOAD TIMED OUT AFTER 0.3 S', ok: false, triangles: 1 });

  // The slow file again, replaced by a small one while its worker parses.
  await page.evaluate((b64) => {
    window.slowLoad = window.QUILL.red3o.loadModelFile(new File([Uint8Array.from(atob(b64), (c) => c.charCodeAt(0))], 'slow.obj'));
  }, slow.toString('base64'));
  await page.waitForFunction(() => window.QUILL.red3o.stats().loadWorkers === 1, null, { timeout: 60000 });
  const replaced = await page.evaluate(async () => {
    const red3o = window.QUILL.red3o;
    const second = await red3o.loadModelFile(new File([`v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3 4\n`], 'quad.obj'));
    const first = await window.slowLoad;
    const stats = red3o.stats();
    return { first: first.status, second: second.status, shown: document.getElementById('modelStatus').textContent, triangles: stats.triangles, loadWorkers: stats.loadWorkers };
  });
  assert.deepEqual(replaced, { first: 'CANCELLED', second: 'LOADED quad.obj — 2 TRIS', shown: 'LOADED quad.obj — 2 TRIS', triangles: 2, loadWorkers: 0 });

  const objWorkers = await loadWorkers(page, workers);
  // The timed-out load may be given up before its worker starts; the replaced one had one.
  assert.ok(objWorkers.length >= 1 && objWorkers.length <= 2, `${objWorkers.length} load workers`);
  assert.ok(await allEnd(page, objWorkers), 'every load worker has ended');
  assert.deepEqual(page.errors.map(String), []);
});
