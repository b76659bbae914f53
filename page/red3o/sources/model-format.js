// Looks at a model file's bytes before any loader sees them: which format it is, which
// version it declares, and whether it is whole. The loaders' own errors are written for
// developers ("Unsupported asset"); these verdicts carry the line the user reads.
// Pure: bytes in, a verdict out.

import { UNREADABLE, groupThousands } from './model-budget.js';

export const MODEL_EXTENSIONS = Object.freeze(['.glb', '.gltf', '.obj', '.fbx']);
const FBX_BINARY_MAGIC = 'Kaydara FBX Binary  \0';
const MIN_FBX_BINARY = 6400;
const MIN_FBX_ASCII = 7000;

/**
 * @typedef {{ok: true, format: 'glb'|'gltf'|'obj'|'fbx', version?: string|number}} Accepted
 * @typedef {{ok: false, status: string}} Refused
 */

function ascii(bytes, start, length) {
  let s = '';
  for (let i = start; i < Math.min(bytes.length, start + length); i++) s += String.fromCharCode(bytes[i]);
  return s;
}

export function extensionOf(name) {
  const m = /\.[^./\\]+$/.exec(name || '');
  return m ? m[0].toLowerCase() : '';
}

const TRUNCATED = { ok: false, status: 'ERROR: FILE TRUNCATED' };

/**
 * @param {string} name   the file's name (its extension picks the loader)
 * @param {Uint8Array} bytes
 * @returns {Accepted | Refused}
 */
export function inspectModelFile(name, bytes) {
  const ext = extensionOf(name);
  if (!MODEL_EXTENSIONS.includes(ext)) {
    return { ok: false, status: `REFUSED: ${ext ? ext.slice(1).toUpperCase() + ' FILES' : 'UNKNOWN TYPE'} — USE GLB / GLTF / OBJ / FBX` };
  }
  if (!bytes || bytes.length === 0) return { ok: false, status: 'ERROR: FILE EMPTY' };
  switch (ext) {
    case '.glb':
    case '.gltf':
      // A binary container and a JSON asset are told apart by content, not by extension.
      return ascii(bytes, 0, 4) === 'glTF' ? inspectGlb(bytes) : inspectGltfJson(bytes);
    case '.fbx':
      return inspectFbx(bytes);
    default:
      return inspectObj(bytes);
  }
}

function versionVerdict(json, format) {
  const version = json && json.asset && json.asset.version;
  if (typeof version !== 'string' || !/^\d+\.\d+/.test(version)) {
    return { ok: false, status: 'REFUSED: glTF VERSION UNKNOWN — NEEDS 2.0' };
  }
  const major = parseInt(version, 10);
  if (major < 2) return { ok: false, status: `REFUSED: glTF ${version} — NEEDS 2.0` };
  return { ok: true, format, version };
}

function inspectGlb(bytes) {
  if (bytes.length < 12) return TRUNCATED;
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const container = dv.getUint32(4, true);
  // Container version 1 is the glTF 1.0 binary extension.
  if (container < 2) return { ok: false, status: 'REFUSED: glTF 1.0 — NEEDS 2.0' };
  const declared = dv.getUint32(8, true);
  if (declared > bytes.length) return TRUNCATED;
  if (declared < 20) return UNREADABLE;
  const jsonLength = dv.getUint32(12, true);
  if (ascii(bytes, 16, 4) !== 'JSON') return UNREADABLE;
  if (20 + jsonLength > declared) return TRUNCATED;
  // Every chunk must lie inside the declared length.
  for (let at = 20 + jsonLength; at < declared;) {
    if (at + 8 > declared) return TRUNCATED;
    const len = dv.getUint32(at, true);
    at += 8 + len;
    if (at > declared) return TRUNCATED;
  }
  const json = parseJson(bytes.subarray(20, 20 + jsonLength));
  if (!json) return UNREADABLE;
  return versionVerdict(json, 'glb');
}

function parseJson(bytes) {
  try {
    return JSON.parse(new TextDecoder('utf-8', { fatal: true }).decode(bytes));
  } catch {
    return null;
  }
}

function inspectGltfJson(bytes) {
  const json = parseJson(bytes);
  if (!json || typeof json !== 'object') return UNREADABLE;
  const verdict = versionVerdict(json, 'gltf');
  if (!verdict.ok) return verdict;
  // One file at a time: a .gltf that points at buffer files beside it cannot be read whole.
  const external = (json.buffers || []).some((b) => b && typeof b.uri === 'string' && !b.uri.startsWith('data:'));
  if (external) return { ok: false, status: 'REFUSED: glTF NEEDS ITS .BIN FILE — USE .GLB' };
  return verdict;
}

function inspectFbx(bytes) {
  if (ascii(bytes, 0, 21) === FBX_BINARY_MAGIC) {
    if (bytes.length < 27) return TRUNCATED;
    const version = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).getUint32(23, true);
    if (version < MIN_FBX_BINARY) return { ok: false, status: `REFUSED: FBX ${version} — NEEDS ${MIN_FBX_BINARY}+` };
    // The smallest whole file is its header, one null record and the 160-byte footer.
    if (bytes.length < 27 + 13 + 160) return TRUNCATED;
    return { ok: true, format: 'fbx', version };
  }
  if (ascii(bytes, 0, 21).startsWith('Kaydara FBX Binary')) return UNREADABLE;
  const head = new TextDecoder('latin1').decode(bytes.subarray(0, Math.min(bytes.length, 64 * 1024)));
  if (looksBinary(head)) return UNREADABLE;
  const m = /FBXVersion:\s*(\d+)/.exec(head);
  if (!m || !/FBXHeaderVersion:\s*\d+/.test(head)) return UNREADABLE;
  const version = Number(m[1]);
  if (version < MIN_FBX_ASCII) return { ok: false, status: `REFUSED: ASCII FBX ${version} — NEEDS ${MIN_FBX_ASCII}+` };
  return { ok: true, format: 'fbx', version };
}

function looksBinary(text) {
  let control = 0;
  const n = Math.min(text.length, 4096);
  for (let i = 0; i < n; i++) {
    const c = text.charCodeAt(i);
    if (c === 0) return true;
    if (c < 9 || (c > 13 && c < 32)) control++;
  }
  return control > n / 20;
}

function inspectObj(bytes) {
  const head = new TextDecoder('latin1').decode(bytes.subarray(0, Math.min(bytes.length, 64 * 1024)));
  if (looksBinary(head)) return UNREADABLE;
  return { ok: true, format: 'obj' };
}

export { groupThousands };

/** The status line after a successful load, e.g. "LOADED helmet.glb — 12,408 TRIS". */
export function loadedStatus(name, triangles) {
  return `LOADED ${name} — ${groupThousands(triangles)} ${triangles === 1 ? 'TRI' : 'TRIS'}`;
}
