// A writer for binary FBX (FileVersion 7400: 32-bit record offsets). Array properties are
// stored zlib-compressed, as current exporters write them.
import { deflateSync } from 'node:zlib';

const MAGIC = Buffer.from('Kaydara FBX Binary  \0\x1a\0', 'latin1');
const FOOTER_ID = Buffer.from('fabcab09d0c8d466b176fb831cf7267e', 'hex');
const FOOTER_MAGIC = Buffer.from('f85a8c6adef5d97eece90ce3758f290b', 'hex');
const NULL_RECORD = Buffer.alloc(13);

/** Property constructors: each returns the encoded bytes of one property. */
export const P = {
  I: (v) => { const b = Buffer.alloc(5); b.write('I', 0, 'latin1'); b.writeInt32LE(v, 1); return b; },
  L: (v) => { const b = Buffer.alloc(9); b.write('L', 0, 'latin1'); b.writeBigInt64LE(BigInt(v), 1); return b; },
  D: (v) => { const b = Buffer.alloc(9); b.write('D', 0, 'latin1'); b.writeDoubleLE(v, 1); return b; },
  C: (v) => Buffer.from([0x43, v ? 1 : 0]),
  S: (s) => { const body = Buffer.from(s, 'utf8'); const h = Buffer.alloc(5); h.write('S', 0, 'latin1'); h.writeUInt32LE(body.length, 1); return Buffer.concat([h, body]); },
  /** Float64 array, zlib-compressed. */
  d: (values) => array('d', Buffer.from(Float64Array.from(values).buffer)),
  /** Int32 array, zlib-compressed. */
  i: (values) => array('i', Buffer.from(Int32Array.from(values).buffer), values.length),
};

function array(type, raw, count = raw.length / 8) {
  const packed = deflateSync(raw, { level: 9 });
  const h = Buffer.alloc(13);
  h.write(type, 0, 'latin1');
  h.writeUInt32LE(count, 1);
  h.writeUInt32LE(1, 5); // encoding 1: zlib
  h.writeUInt32LE(packed.length, 9);
  return Buffer.concat([h, packed]);
}

/**
 * A node record.
 * @param {string} name
 * @param {Buffer[]} props encoded with P.*
 * @param {Array} children nodes
 */
export function node(name, props = [], children = []) {
  return { name, props, children };
}

function encodeNode(n, start) {
  const name = Buffer.from(n.name, 'latin1');
  const props = Buffer.concat(n.props);
  const headLength = 13 + name.length;
  let offset = start + headLength + props.length;
  const kids = [];
  for (const child of n.children) {
    const bytes = encodeNode(child, offset);
    kids.push(bytes);
    offset += bytes.length;
  }
  if (n.children.length) { kids.push(NULL_RECORD); offset += 13; }
  const head = Buffer.alloc(headLength);
  head.writeUInt32LE(offset, 0); // end offset, absolute
  head.writeUInt32LE(n.props.length, 4);
  head.writeUInt32LE(props.length, 8);
  head.writeUInt8(name.length, 12);
  name.copy(head, 13);
  return Buffer.concat([head, props, ...kids]);
}

/**
 * @param {Array} topNodes
 * @param {number} [version=7400]
 * @returns {Buffer} a complete binary FBX file
 */
export function encodeFbx(topNodes, version = 7400) {
  if (version >= 7500) throw new RangeError('this writer produces 32-bit records (FileVersion below 7500)');
  const head = Buffer.concat([MAGIC, Buffer.alloc(4)]);
  head.writeUInt32LE(version, 23);
  const parts = [head];
  let offset = head.length;
  for (const n of topNodes) {
    const bytes = encodeNode(n, offset);
    parts.push(bytes);
    offset += bytes.length;
  }
  parts.push(NULL_RECORD, FOOTER_ID);
  offset += 13 + 16;
  const pad = (16 - (offset % 16)) % 16 || 16;
  const tail = Buffer.alloc(pad + 4 + 4 + 120);
  tail.writeUInt32LE(version, pad + 4);
  parts.push(tail, FOOTER_MAGIC);
  return Buffer.concat(parts);
}
