import test from 'node:test';
import assert from 'node:assert/strict';
import { inspectModelFile, loadedStatus, extensionOf } from './model-format.js';
import { minimalGlb, gltfVersion1, pyramidObj, tetraFbx, asciiFbx, noise } from '../../../tests/e2e/red3o-fixtures.mjs';

const glb = minimalGlb();
const glb1Container = Buffer.from(glb); glb1Container.writeUInt32LE(1, 4);
const externalGltf = Buffer.from(JSON.stringify({ asset: { version: '2.0' }, buffers: [{ uri: 'mesh.bin', byteLength: 36 }] }));
const embeddedGltf = Buffer.from(JSON.stringify({ asset: { version: '2.0' }, buffers: [{ uri: 'data:application/octet-stream;base64,AAAA', byteLength: 3 }] }));

const CASES = [
  ['helmet.glb', glb, { ok: true, format: 'glb', version: '2.0' }],
  ['Helmet.GLB', glb, { ok: true, format: 'glb', version: '2.0' }],
  ['binary-named.gltf', glb, { ok: true, format: 'glb', version: '2.0' }],
  ['old.glb', minimalGlb({ version: '1.0' }), { ok: false, status: 'REFUSED: glTF 1.0 — NEEDS 2.0' }],
  ['old-container.glb', glb1Container, { ok: false, status: 'REFUSED: glTF 1.0 — NEEDS 2.0' }],
  ['old.gltf', gltfVersion1(), { ok: false, status: 'REFUSED: glTF 1.0 — NEEDS 2.0' }],
  ['noversion.gltf', Buffer.from('{"asset":{}}'), { ok: false, status: 'REFUSED: glTF VERSION UNKNOWN — NEEDS 2.0' }],
  ['split.gltf', externalGltf, { ok: false, status: 'REFUSED: glTF NEEDS ITS .BIN FILE — USE .GLB' }],
  ['whole.gltf', embeddedGltf, { ok: true, format: 'gltf', version: '2.0' }],
  ['cut.glb', glb.subarray(0, glb.length - 10), { ok: false, status: 'ERROR: FILE TRUNCATED' }],
  ['cut-header.glb', glb.subarray(0, 8), { ok: false, status: 'ERROR: FILE TRUNCATED' }],
  ['junk.gltf', noise(300), { ok: false, status: 'ERROR: FILE UNREADABLE' }],
  ['pyramid.obj', pyramidObj(), { ok: true, format: 'obj' }],
  ['binary.obj', noise(300), { ok: false, status: 'ERROR: FILE UNREADABLE' }],
  ['tetra.fbx', tetraFbx(7400), { ok: true, format: 'fbx', version: 7400 }],
  ['old.fbx', tetraFbx(6100), { ok: false, status: 'REFUSED: FBX 6100 — NEEDS 6400+' }],
  ['edge.fbx', tetraFbx(6400), { ok: true, format: 'fbx', version: 6400 }],
  ['cut.fbx', tetraFbx(7400).subarray(0, 60), { ok: false, status: 'ERROR: FILE TRUNCATED' }],
  ['ascii-old.fbx', asciiFbx(6100), { ok: false, status: 'REFUSED: ASCII FBX 6100 — NEEDS 7000+' }],
  ['ascii.fbx', asciiFbx(7300), { ok: true, format: 'fbx', version: 7300 }],
  ['noise.fbx', noise(512), { ok: false, status: 'ERROR: FILE UNREADABLE' }],
  ['empty.obj', Buffer.alloc(0), { ok: false, status: 'ERROR: FILE EMPTY' }],
  ['model.stl', pyramidObj(), { ok: false, status: 'REFUSED: STL FILES — USE GLB / GLTF / OBJ / FBX' }],
  ['noextension', pyramidObj(), { ok: false, status: 'REFUSED: UNKNOWN TYPE — USE GLB / GLTF / OBJ / FBX' }],
];

test('model files: format, version and wholeness are judged before any loader runs', () => {
  for (const [name, bytes, expected] of CASES) {
    assert.deepEqual(inspectModelFile(name, new Uint8Array(bytes)), expected, name);
  }
});

test('status line after a load groups thousands', () => {
  assert.equal(loadedStatus('helmet.glb', 12408), 'LOADED helmet.glb — 12,408 TRIS');
  assert.equal(loadedStatus('one.obj', 1), 'LOADED one.obj — 1 TRI');
  assert.equal(loadedStatus('big.fbx', 1234567), 'LOADED big.fbx — 1,234,567 TRIS');
  assert.equal(extensionOf('a.b/c'), '');
});
