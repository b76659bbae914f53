import test from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { gltfCounts, objTriangles, fbxBinaryCounts, fbxAsciiCounts } from './model-budget.js';
import { encodeFbx, node, P } from '../../../tools/helm11/fbx-binary.mjs';

/** A chain of `depth` nodes, each the only child of the one before. */
const chain = (depth) => ({ nodes: Array.from({ length: depth }, (_, i) => (i + 1 < depth ? { children: [i + 1] } : {})) });

/** One mesh of `count` indexed corners (mode 4 unless told), used by `uses` sibling nodes. */
const meshScene = (count, uses = 1, mode) => ({
  nodes: Array.from({ length: uses }, () => ({ mesh: 0 })),
  meshes: [{ primitives: [{ attributes: { POSITION: 0 }, indices: 1, ...(mode === undefined ? {} : { mode }) }] }],
  accessors: [{ count: 4 }, { count }],
});

test('glTF: the node tree is walked without recursion and refused when too deep, too big, looped or over budget', () => {
  const loop = { nodes: [{ children: [1] }, { children: [2] }, { children: [1] }] };
  const cases = [
    ['100,000 nested nodes', chain(100_000), 'REFUSED: glTF NESTED 100,000 DEEP — LIMIT 256'],
    ['one level too deep', chain(257), 'REFUSED: glTF NESTED 257 DEEP — LIMIT 256'],
    ['25,000 flat nodes', { nodes: Array.from({ length: 25_000 }, () => ({})) }, 'REFUSED: glTF HAS 25,000 NODES — LIMIT 20,000'],
    ['a loop below a root', loop, 'REFUSED: glTF NODE TREE LOOPS'],
    ['a loop with no root', { nodes: [{ children: [1] }, { children: [0] }] }, 'REFUSED: glTF NODE TREE LOOPS'],
    ['a node its own child', { nodes: [{ children: [0] }] }, 'REFUSED: glTF NODE TREE LOOPS'],
    ['a child with two parents', { nodes: [{ children: [2] }, { children: [2] }, {}] }, 'REFUSED: glTF NODE TREE LOOPS'],
    ['a child index out of range', { nodes: [{ children: [5] }] }, 'ERROR: FILE UNREADABLE'],
    ['children not a list', { nodes: [{ children: 1 }] }, 'ERROR: FILE UNREADABLE'],
    ['a mesh drawn by 3 nodes over budget', meshScene(2_100_000, 3), 'REFUSED: 2,100,000 TRIS — LIMIT 2,000,000'],
    ['a declared count far beyond the file', meshScene(3e12), 'REFUSED: 1,000,000,000,000 TRIS — LIMIT 2,000,000'],
  ];
  for (const [what, json, status] of cases) assert.deepEqual(gltfCounts(json), { ok: false, status }, what);

  const fine = [
    ['256 levels', chain(256), { triangles: 0, depth: 256, nodes: 256 }],
    ['a mesh drawn by 3 nodes', meshScene(3000, 3), { triangles: 3000, depth: 1, nodes: 3 }],
    ['a strip', meshScene(102, 1, 5), { triangles: 100, depth: 1, nodes: 1 }],
    ['lines draw no triangles', meshScene(3_000_000_000, 1, 1), { triangles: 0, depth: 1, nodes: 1 }],
    ['no nodes at all', { asset: { version: '2.0' } }, { triangles: 0, depth: 0, nodes: 0 }],
  ];
  for (const [what, json, want] of fine) assert.deepEqual(gltfCounts(json), { ok: true, ...want }, what);
});

test('OBJ: a face of k corners counts k − 2 triangles; other lines count nothing', () => {
  const cases = [
    ['f 1 2 3\n', 1],
    ['f 1 2 3 4\nf 1/1/1 2/2/2 3/3/3 4/4/4 5/5/5\n', 2 + 3],
    ['  \tf\t1 2   3\r\nf 1 2 3', 2],
    ['f 1 2 \\\n 3 4\n', 2],
    ['f 1 2 \\\r\n 3\r\n', 1],
    ['v 0 0 0\nvt 0 0\nl 1 2 3 4\np 1 2 3\nfoo 1 2 3\n# f 1 2 3\ng f\nf 1 2\n', 0],
    ['f', 0],
    ['', 0],
  ];
  for (const [text, tris] of cases) assert.equal(objTriangles(new TextEncoder().encode(text)), tris, JSON.stringify(text));
  // The one 5-million-face figure should come from counting, not building.
  const big = new TextEncoder().encode('v 0 0 0\nv 1 0 0\nv 0 1 0\n' + 'f 1 2 3\n'.repeat(500_000));
  assert.equal(objTriangles(big), 500_000);
});

const geometry = (polygons) => node('Geometry', [P.L(1), P.S('Mesh\0\x01Geometry'), P.S('Mesh')], [
  node('Vertices', [P.d([0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 2, 2, 0])]),
  node('PolygonVertexIndex', [P.i(polygons)]),
]);

/** `depth` records each holding the next. */
function nested(depth) {
  let n = node('Leaf', [P.I(1)]);
  for (let i = 1; i < depth; i++) n = node('Nest', [], [n]);
  return n;
}

test('binary FBX: triangles of every PolygonVertexIndex array, nesting depth, and broken records', () => {
  const inflate = (data) => new Uint8Array(inflateSync(data));
  const two = encodeFbx([node('Objects', [], [
    geometry([0, 1, -3, 0, 1, 3, -3]), // a triangle and a quad: 1 + 2
    geometry([0, 1, 2, 3, -5]), // a pentagon: 3
  ])]);
  assert.deepEqual(fbxBinaryCounts(new Uint8Array(two), inflate), { ok: true, triangles: 6, depth: 3, nodes: 0 });
  assert.deepEqual(fbxBinaryCounts(new Uint8Array(encodeFbx([nested(256)])), inflate), { ok: true, triangles: 0, depth: 256, nodes: 0 });
  const crowd = encodeFbx([node('Objects', [], Array.from({ length: 20_001 }, (_, i) => node('Model', [P.L(i + 1)])))]);
  assert.deepEqual(fbxBinaryCounts(new Uint8Array(crowd), inflate), { ok: false, status: 'REFUSED: FBX HAS 20,001 NODES — LIMIT 20,000' });
  assert.deepEqual(fbxBinaryCounts(new Uint8Array(encodeFbx([nested(300)])), inflate), { ok: false, status: 'REFUSED: FBX NESTED 257 DEEP — LIMIT 256' });

  const unreadable = { ok: false, status: 'ERROR: FILE UNREADABLE' };
  // A record whose end lies beyond its parent's, and one that ends before it starts.
  const beyond = Buffer.from(two);
  beyond.writeUInt32LE(beyond.length + 100, 27);
  const backwards = Buffer.from(two);
  backwards.writeUInt32LE(20, 27);
  const unknownType = Buffer.from(two);
  unknownType[27 + 13 + 'Objects'.length + 13 + 'Geometry'.length] = 0x51; // 'Q'
  for (const [what, bytes] of [['beyond', beyond], ['backwards', backwards], ['unknown type', unknownType]]) {
    assert.deepEqual(fbxBinaryCounts(new Uint8Array(bytes), inflate), unreadable, what);
  }
});

test('ASCII FBX: polygons end at negative indices, across lines', () => {
  const text = `Objects:  {
\tGeometry: 1, "Geometry::", "Mesh" {
\t\tVertices: *9 {\n\t\t\ta: 0,0,0,1,0,0,0,1,0\n\t\t}
\t\tPolygonVertexIndex: *7 {\n\t\t\ta: 0,1,-3,\n0,1,2,-4\n\t\t}
\t}
\tModel: 3, "Model::a", "Mesh" {
\t}
\tGeometry: 2, "Geometry::", "Mesh" {
\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t}
\t}
}`;
  assert.deepEqual(fbxAsciiCounts(text), { ok: true, triangles: 1 + 2 + 1, nodes: 1 });
});
