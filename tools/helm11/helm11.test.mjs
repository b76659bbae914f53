import test from 'node:test';
import assert from 'node:assert/strict';
import { inflateSync } from 'node:zlib';
import { helm11Bytes } from './build-helm11.mjs';
import { buildHelmetMesh } from './helmet-mesh.mjs';

// An independent reader of 32-bit binary FBX records, enough to check what the writer made.
function readFbx(buf) {
  assert.equal(buf.toString('latin1', 0, 21), 'Kaydara FBX Binary  \0');
  const version = buf.readUInt32LE(23);
  const arrays = [];
  function readNode(at) {
    const end = buf.readUInt32LE(at);
    const count = buf.readUInt32LE(at + 4);
    const nameLen = buf.readUInt8(at + 12);
    const name = buf.toString('latin1', at + 13, at + 13 + nameLen);
    if (end === 0) return { end: at + 13, node: null };
    let p = at + 13 + nameLen;
    const props = [];
    for (let i = 0; i < count; i++) {
      const t = String.fromCharCode(buf[p++]);
      if (t === 'I') { props.push(buf.readInt32LE(p)); p += 4; }
      else if (t === 'L') { props.push(Number(buf.readBigInt64LE(p))); p += 8; }
      else if (t === 'D') { props.push(buf.readDoubleLE(p)); p += 8; }
      else if (t === 'C') { props.push(buf[p] !== 0); p += 1; }
      else if (t === 'S' || t === 'R') { const l = buf.readUInt32LE(p); props.push(buf.toString('latin1', p + 4, p + 4 + l)); p += 4 + l; }
      else if ('dfilb'.includes(t)) {
        const len = buf.readUInt32LE(p), enc = buf.readUInt32LE(p + 4), clen = buf.readUInt32LE(p + 8);
        const raw = enc === 1 ? inflateSync(buf.subarray(p + 12, p + 12 + clen)) : buf.subarray(p + 12, p + 12 + clen);
        const values = t === 'd' ? new Float64Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length)) : new Int32Array(raw.buffer.slice(raw.byteOffset, raw.byteOffset + raw.length));
        assert.equal(values.length, len, `${name} array length`);
        arrays.push({ owner: name, encoding: enc });
        props.push(values);
        p += 12 + clen;
      } else throw new Error(`unknown property type ${t} at ${p - 1}`);
    }
    const children = [];
    while (p < end) { const r = readNode(p); if (r.node) children.push(r.node); p = r.end; }
    assert.equal(p, end, `${name} ends where its record says`);
    return { end, node: { name, props, children } };
  }
  const top = [];
  let p = 27;
  for (;;) { const r = readNode(p); p = r.end; if (!r.node) break; top.push(r.node); }
  return { version, top, arrays, footerAt: p };
}

const find = (nodes, name) => nodes.find((n) => n.name === name);

test('HELM-11 is a binary FBX 7400 whose arrays are all zlib-compressed, with a well-formed footer', () => {
  const buf = helm11Bytes();
  const fbx = readFbx(buf);
  assert.ok(fbx.version >= 7400);
  assert.deepEqual(fbx.top.map((n) => n.name), ['FBXHeaderExtension', 'GlobalSettings', 'Objects', 'Connections']);
  assert.ok(fbx.arrays.length >= 4);
  assert.ok(fbx.arrays.every((a) => a.encoding === 1), 'every array compressed');
  assert.equal(buf.length % 16, 0);
  assert.equal(buf.subarray(buf.length - 16).toString('hex'), 'f85a8c6adef5d97eece90ce3758f290b');
  assert.equal(buf.readUInt32LE(buf.length - 16 - 120 - 4), fbx.version);

  const geometry = find(find(fbx.top, 'Objects').children, 'Geometry');
  const vertices = find(geometry.children, 'Vertices').props[0];
  const index = find(geometry.children, 'PolygonVertexIndex').props[0];
  const normals = find(find(geometry.children, 'LayerElementNormal').children, 'Normals').props[0];
  assert.equal(normals.length, index.length * 3, 'one normal per polygon vertex');
  assert.ok(index.at(-1) < 0, 'the last polygon is closed by a negative index');
  const maxIndex = Math.max(...Array.from(index, (i) => (i < 0 ? -i - 1 : i)));
  assert.equal(maxIndex, vertices.length / 3 - 1);
  assert.deepEqual(Buffer.compare(helm11Bytes(), buf), 0, 'deterministic');
});

test('HELM-11 is shaped like a helmet: open face, crest on top, deeper at the nape than at the chin', () => {
  const { positions, polygons } = buildHelmetMesh();
  const P = (i) => positions.slice(i * 3, i * 3 + 3);
  const ys = [], frontLow = [], backLow = [];
  for (let i = 0; i < positions.length / 3; i++) {
    const [, y, z] = P(i);
    ys.push(y);
    if (z > 0.5) frontLow.push(y);
    if (z < -0.5) backLow.push(y);
  }
  const top = Math.max(...ys);
  assert.ok(top > 1.25, `a crest stands above the 1.12-high dome (top ${top.toFixed(2)})`);
  assert.ok(Math.min(...backLow) < Math.min(...frontLow) - 0.1, 'neck guard reaches lower than the cheeks');
  // The visor: no polygon covers the band straight ahead at eye height, across the face.
  const eye = polygons.some((poly) => {
    const c = poly.map(P).reduce((a, p) => [a[0] + p[0] / poly.length, a[1] + p[1] / poly.length, a[2] + p[2] / poly.length], [0, 0, 0]);
    return c[2] > 0.6 && Math.abs(c[0]) < 0.5 && Math.abs(c[1] - 0.08) < 0.05;
  });
  assert.equal(eye, false, 'the eye slit is open straight ahead');
  assert.ok(polygons.length > 3000, 'enough polygons to read as a shaped object');
});
