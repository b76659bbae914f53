// Small model files for the RED3O loading tests, made here so no sample file is shipped.
import { meshToFbx } from '../../tools/helm11/fbx-scene.mjs';
import { encodeFbx, node as fbxNode, P as fbxProps } from '../../tools/helm11/fbx-binary.mjs';

const pad4 = (buf, fill) => {
  const extra = (4 - (buf.length % 4)) % 4;
  return Buffer.concat([buf, Buffer.alloc(extra, fill)]);
};

/** A GLB holding one triangle (glTF 2.0 unless told otherwise). */
export function minimalGlb({ version = '2.0' } = {}) {
  const positions = Buffer.from(Float32Array.from([0, 0, 0, 1, 0, 0, 0, 1, 0]).buffer);
  const json = {
    asset: { version },
    scene: 0,
    scenes: [{ nodes: [0] }],
    nodes: [{ mesh: 0 }],
    meshes: [{ primitives: [{ attributes: { POSITION: 0 } }] }],
    accessors: [{ bufferView: 0, componentType: 5126, count: 3, type: 'VEC3', min: [0, 0, 0], max: [1, 1, 0] }],
    bufferViews: [{ buffer: 0, byteOffset: 0, byteLength: positions.length }],
    buffers: [{ byteLength: positions.length }],
  };
  const jsonChunk = pad4(Buffer.from(JSON.stringify(json)), 0x20);
  const binChunk = pad4(positions, 0);
  const total = 12 + 8 + jsonChunk.length + 8 + binChunk.length;
  const head = Buffer.alloc(12);
  head.write('glTF', 0, 'latin1');
  head.writeUInt32LE(2, 4);
  head.writeUInt32LE(total, 8);
  const ch = (len, type) => { const b = Buffer.alloc(8); b.writeUInt32LE(len, 0); b.write(type, 4, 'latin1'); return b; };
  return Buffer.concat([head, ch(jsonChunk.length, 'JSON'), jsonChunk, ch(binChunk.length, 'BIN\0'), binChunk]);
}

/** A JSON glTF that declares version 1.0. */
export function gltfVersion1() {
  return Buffer.from(JSON.stringify({ asset: { version: '1.0' }, scene: 'defaultScene', scenes: { defaultScene: { nodes: [] } } }));
}

/** A square pyramid: 5 vertices, 4 triangles and a quad (6 triangles). */
export function pyramidObj() {
  return Buffer.from([
    '# pyramid', 'v -1 0 -1', 'v 1 0 -1', 'v 1 0 1', 'v -1 0 1', 'v 0 1.5 0',
    'f 1 2 5', 'f 2 3 5', 'f 3 4 5', 'f 4 1 5', 'f 4 3 2 1', '',
  ].join('\n'));
}

/** A tetrahedron as a binary FBX: FileVersion `version`, arrays zlib-compressed. */
export function tetraFbx(version = 7400) {
  const positions = [0, 1, 0, -1, -1, 1, 1, -1, 1, 0, -1, -1];
  const polygons = [[0, 1, 2], [0, 2, 3], [0, 3, 1], [1, 3, 2]];
  const normals = polygons.flatMap(() => [0, 1, 0, 0, 1, 0, 0, 1, 0]);
  return meshToFbx({ name: 'Tetra', positions, polygons, normals, colour: [0.5, 0.5, 0.5], creator: 'red3o tests' }, version);
}

export function asciiFbx(version) {
  return Buffer.from(`; FBX ${String(version).split('').join('.')} project file\nFBXHeaderExtension:  {\n\tFBXHeaderVersion: 1003\n\tFBXVersion: ${version}\n}\n`);
}

/** Bytes from a fixed-seed generator: the same "random" file on every run. */
export function noise(length, seed = 12345) {
  const out = Buffer.alloc(length);
  let s = seed >>> 0;
  for (let i = 0; i < length; i++) {
    s ^= s << 13; s >>>= 0; s ^= s >>> 17; s ^= s << 5; s >>>= 0;
    out[i] = s & 0xff;
  }
  return out;
}

/** A JSON glTF whose node tree is `nodes` (glTF node objects), with no meshes. */
export function gltfWithNodes(nodes) {
  return Buffer.from(JSON.stringify({ asset: { version: '2.0' }, scene: 0, scenes: [{ nodes: [0] }], nodes }));
}

/** `depth` nodes, each the only child of the one before. */
export const nestedNodes = (depth) => Array.from({ length: depth }, (_, i) => (i + 1 < depth ? { children: [i + 1] } : {}));

/**
 * The one-triangle GLB with its accessor's declared count changed: a count far beyond the
 * bytes it has (`count`), or an accessor pointing past its buffer view (`pastEnd`).
 */
export function glbDeclaring({ count, pastEnd = false }) {
  const glb = minimalGlb();
  const jsonLength = glb.readUInt32LE(12);
  const json = JSON.parse(glb.subarray(20, 20 + jsonLength).toString());
  if (count !== undefined) json.accessors[0].count = count;
  if (pastEnd) json.accessors[0].byteOffset = 1 << 20;
  const text = Buffer.from(JSON.stringify(json));
  const jsonChunk = Buffer.concat([text, Buffer.alloc((4 - (text.length % 4)) % 4, 0x20)]);
  const bin = glb.subarray(20 + jsonLength);
  const head = Buffer.alloc(20);
  head.write('glTF', 0, 'latin1');
  head.writeUInt32LE(2, 4);
  head.writeUInt32LE(20 + jsonChunk.length + bin.length, 8);
  head.writeUInt32LE(jsonChunk.length, 12);
  head.write('JSON', 16, 'latin1');
  return Buffer.concat([head, jsonChunk, bin]);
}

/**
 * An OBJ of `faces` triangles (an even number) tiling one flat sheet. None lies over another:
 * the live view draws it at the cost of its triangles, where as many copies of one triangle
 * would fill the same pixels that many times and hold a software-rendered page for seconds a
 * frame.
 */
export function objTriangleFaces(faces) {
  const cells = faces / 2;
  if (!Number.isInteger(cells)) throw new RangeError(`objTriangleFaces: ${faces} is odd`);
  let rows = Math.floor(Math.sqrt(cells));
  while (cells % rows) rows--;
  const cols = cells / rows;
  const lines = [];
  for (let y = 0; y <= rows; y++) for (let x = 0; x <= cols; x++) lines.push(`v ${x} ${y} 0`);
  const at = (x, y) => y * (cols + 1) + x + 1;
  for (let y = 0; y < rows; y++) {
    for (let x = 0; x < cols; x++) lines.push(`f ${at(x, y)} ${at(x + 1, y)} ${at(x + 1, y + 1)}`, `f ${at(x, y)} ${at(x + 1, y + 1)} ${at(x, y + 1)}`);
  }
  return Buffer.from(`${lines.join('\n')}\n`);
}

/** An OBJ of one polygon with `corners` corners (corners − 2 triangles) in few bytes. */
export function objOnePolygon(corners) {
  return Buffer.from('v 0 0 0\nv 1 0 0\nv 0 1 0\nf' + ' 1 2 3'.repeat(Math.floor(corners / 3)) + ' 1'.repeat(corners % 3) + '\n');
}

/** A binary FBX whose records nest `depth` deep. */
export function nestedFbx(depth) {
  let n = fbxNode('Leaf', [fbxProps.I(1)]);
  for (let i = 1; i < depth; i++) n = fbxNode('Nest', [], [n]);
  return encodeFbx([n]);
}
