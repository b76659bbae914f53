// What a model file will cost, read from the file's own counts before any loader builds
// geometry from it: triangles, nodes and how deep its node tree nests. A file over a limit is
// refused with a line that names the figure, so a hostile or merely huge file never reaches a
// loader that would freeze the page or exhaust its stack.
// Pure: parsed JSON or bytes in, figures out. `objTriangles` is also run on a worker, as its
// source text, so it refers to nothing outside itself.

/** Triangles a model may bring: about what the live view and a render still draw smoothly without a GPU. */
export const TRIANGLE_BUDGET = 2_000_000;
/** Node tree depth: real rigs nest a few dozen levels; the loaders walk trees recursively. */
export const MAX_DEPTH = 256;
/** Nodes in a glTF: each one becomes a scene object. */
export const MAX_NODES = 20_000;

/** "12408" → "12,408", whatever the page's locale. */
export function groupThousands(n) {
  return String(Math.round(n)).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

/** The verdict on a file whose bytes do not make the model they claim to be. */
export const UNREADABLE = Object.freeze({ ok: false, status: 'ERROR: FILE UNREADABLE' });

/**
 * The verdict on a file's figures.
 * @param {string} label  format name for the status line ("glTF", "FBX", "OBJ")
 * @param {{triangles: number, depth?: number, nodes?: number}} counts
 * @returns {{ok: true, triangles: number} | {ok: false, status: string}}
 */
export function budgetVerdict(label, { triangles, depth = 0, nodes = 0 }) {
  if (depth > MAX_DEPTH) return { ok: false, status: `REFUSED: ${label} NESTED ${groupThousands(depth)} DEEP — LIMIT ${MAX_DEPTH}` };
  if (nodes > MAX_NODES) return { ok: false, status: `REFUSED: ${label} HAS ${groupThousands(nodes)} NODES — LIMIT ${groupThousands(MAX_NODES)}` };
  if (triangles > TRIANGLE_BUDGET) {
    return { ok: false, status: `REFUSED: ${groupThousands(triangles)} TRIS — LIMIT ${groupThousands(TRIANGLE_BUDGET)}` };
  }
  return { ok: true, triangles };
}

const isIndex = (v, length) => Number.isInteger(v) && v >= 0 && v < length;

/** Triangles one glTF mesh draws, from its accessors' declared counts. */
function gltfMeshTriangles(mesh, accessors) {
  let tris = 0;
  const primitives = mesh && Array.isArray(mesh.primitives) ? mesh.primitives : [];
  for (const p of primitives) {
    if (!p || typeof p !== 'object') continue;
    const ref = p.indices !== undefined ? p.indices : p.attributes && p.attributes.POSITION;
    const accessor = isIndex(ref, accessors.length) ? accessors[ref] : null;
    const n = accessor && Number.isFinite(accessor.count) ? Math.max(0, accessor.count) : 0;
    const mode = p.mode === undefined ? 4 : p.mode;
    if (mode === 4) tris += Math.floor(n / 3);
    else if (mode === 5 || mode === 6) tris += Math.max(0, n - 2);
  }
  return tris;
}

/**
 * A glTF asset's figures: its node tree must be a tree (every child index valid, no node
 * with two parents, no loop), and its depth, node count and triangles come out of it.
 * Every node holding a mesh draws that mesh once, so shared meshes count per use.
 * @param {object} json the asset's parsed JSON
 * @returns {{ok: true, triangles: number, depth: number, nodes: number} | {ok: false, status: string}}
 */
export function gltfCounts(json) {
  const nodes = Array.isArray(json.nodes) ? json.nodes : [];
  const meshes = Array.isArray(json.meshes) ? json.meshes : [];
  const accessors = Array.isArray(json.accessors) ? json.accessors : [];
  const n = nodes.length;
  const parent = new Int32Array(n).fill(-1);
  for (let i = 0; i < n; i++) {
    const children = nodes[i] && nodes[i].children;
    if (children === undefined) continue;
    if (!Array.isArray(children)) return UNREADABLE;
    for (const c of children) {
      if (!isIndex(c, n)) return UNREADABLE;
      if (parent[c] !== -1 || c === i) return { ok: false, status: 'REFUSED: glTF NODE TREE LOOPS' };
      parent[c] = i;
    }
  }

  // Depth of every node, walked from the roots without recursion; a node never reached
  // sits on a loop of nodes that are each other's parents.
  const depth = new Int32Array(n);
  const stack = [];
  for (let i = 0; i < n; i++) if (parent[i] === -1) { depth[i] = 1; stack.push(i); }
  let reached = 0;
  let deepest = 0;
  let triangles = 0;
  const meshTris = new Map();
  while (stack.length) {
    const i = stack.pop();
    reached++;
    if (depth[i] > deepest) deepest = depth[i];
    const node = nodes[i];
    if (node && isIndex(node.mesh, meshes.length)) {
      if (!meshTris.has(node.mesh)) meshTris.set(node.mesh, gltfMeshTriangles(meshes[node.mesh], accessors));
      triangles += meshTris.get(node.mesh);
    }
    const children = node && node.children;
    if (children) for (const c of children) { depth[c] = depth[i] + 1; stack.push(c); }
  }
  if (reached < n) return { ok: false, status: 'REFUSED: glTF NODE TREE LOOPS' };
  const verdict = budgetVerdict('glTF', { triangles, depth: deepest, nodes: n });
  return verdict.ok ? { ...verdict, depth: deepest, nodes: n } : verdict;
}

/**
 * Triangles a Wavefront OBJ's faces make: a face of k corners is drawn as k − 2 triangles.
 * Reads the bytes once, without decoding them into a string. Self-contained (see above).
 * @param {Uint8Array} bytes
 * @returns {number}
 */
export function objTriangles(bytes) {
  const n = bytes.length;
  let tris = 0;
  let i = 0;
  while (i < n) {
    while (i < n && (bytes[i] === 32 || bytes[i] === 9)) i++;
    // "f" followed by a blank starts a face; anything else is skipped to the line's end.
    if (bytes[i] === 102 && (bytes[i + 1] === 32 || bytes[i + 1] === 9)) {
      i++;
      let corners = 0;
      let inToken = false;
      while (i < n && bytes[i] !== 10 && bytes[i] !== 13) {
        const b = bytes[i];
        // A backslash at a line's end continues the face on the next line.
        if (b === 92 && (bytes[i + 1] === 10 || (bytes[i + 1] === 13 && bytes[i + 2] === 10))) {
          i += bytes[i + 1] === 13 ? 3 : 2;
          inToken = false;
          continue;
        }
        const blank = b === 32 || b === 9;
        if (!blank && !inToken) corners++;
        inToken = !blank;
        i++;
      }
      if (corners > 2) tris += corners - 2;
    }
    while (i < n && bytes[i] !== 10) i++;
    i++;
  }
  return tris;
}

const FBX_HEADER = 27;
const FBX_ELEMENT_SIZE = { b: 1, c: 1, i: 4, f: 4, d: 8, l: 8 };
const FBX_SCALAR_SIZE = { C: 1, Y: 2, I: 4, F: 4, D: 8, L: 8 };

/** Triangles of one PolygonVertexIndex array: its polygons end at negative indices. */
function polygonTriangles(indices) {
  let tris = 0;
  let corners = 0;
  for (let k = 0; k < indices.length; k++) {
    corners++;
    if (indices[k] < 0) { if (corners > 2) tris += corners - 2; corners = 0; }
  }
  return tris;
}

/**
 * A binary FBX's figures: records walked without recursion as the FBX loader reads them,
 * the triangles of every PolygonVertexIndex array, how deep the records nest and how many
 * models (scene objects) the file declares.
 * @param {Uint8Array} bytes
 * @param {(data: Uint8Array) => Uint8Array} inflate zlib-inflates a compressed array
 * @returns {{ok: true, triangles: number, depth: number, nodes: number} | {ok: false, status: string}}
 */
export function fbxBinaryCounts(bytes, inflate) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const size = bytes.length;
  if (size < FBX_HEADER) return UNREADABLE;
  const version = dv.getUint32(23, true);
  const wide = version >= 7500;
  const headLen = wide ? 25 : 13;
  const word = (at) => (wide ? Number(dv.getBigUint64(at, true)) : dv.getUint32(at, true));
  // The top level ends where the 160-byte footer (with its alignment) begins.
  const topEnd = (at) => (size % 16 === 0 ? ((at + 160 + 16) & ~0xf) >= size : at + 160 + 16 >= size);

  let triangles = 0;
  let deepest = 0;
  let models = 0;
  // Each entry is one list of sibling records: where the next one starts, where the list ends.
  const stack = [{ pos: FBX_HEADER, end: size, depth: 1, top: true }];
  try {
    while (stack.length) {
      const list = stack[stack.length - 1];
      if (list.top ? topEnd(list.pos) : list.pos >= list.end) { stack.pop(); continue; }
      const at = list.pos;
      if (at + headLen > list.end) return UNREADABLE;
      const endOffset = word(at);
      const numProps = word(at + (wide ? 8 : 4));
      const nameLen = bytes[at + headLen - 1];
      let p = at + headLen + nameLen;
      if (endOffset === 0) { list.pos = p; continue; } // a null record closes a list
      if (endOffset <= at || endOffset > list.end) return UNREADABLE;
      let name = '';
      for (let k = at + headLen; k < at + headLen + nameLen; k++) name += String.fromCharCode(bytes[k]);
      if (name === 'Model' && list.depth === 2) models++;

      for (let k = 0; k < numProps; k++) {
        if (p >= endOffset) return UNREADABLE;
        const type = String.fromCharCode(bytes[p]);
        p += 1;
        if (FBX_SCALAR_SIZE[type]) { p += FBX_SCALAR_SIZE[type]; continue; }
        if (type === 'S' || type === 'R') { p += 4 + dv.getUint32(p, true); continue; }
        const elem = FBX_ELEMENT_SIZE[type];
        if (!elem) return UNREADABLE;
        const count = dv.getUint32(p, true);
        const encoding = dv.getUint32(p + 4, true);
        const stored = dv.getUint32(p + 8, true);
        const dataAt = p + 12;
        p = dataAt + (encoding === 0 ? count * elem : stored);
        if (p > endOffset) return UNREADABLE;
        if (k === 0 && name === 'PolygonVertexIndex' && type === 'i') {
          let raw = bytes.subarray(dataAt, p);
          if (encoding !== 0) raw = inflate(raw);
          if (raw.length < count * 4) return UNREADABLE;
          const copy = raw.byteOffset % 4 === 0 ? raw : raw.slice();
          triangles += polygonTriangles(new Int32Array(copy.buffer, copy.byteOffset, count));
        }
      }
      list.pos = endOffset;
      const depth = list.depth;
      if (depth > deepest) deepest = depth;
      if (depth > MAX_DEPTH) return budgetVerdict('FBX', { triangles, depth });
      if (p < endOffset) stack.push({ pos: p, end: endOffset, depth: depth + 1, top: false });
    }
  } catch {
    return UNREADABLE;
  }
  const verdict = budgetVerdict('FBX', { triangles, depth: deepest, nodes: models });
  return verdict.ok ? { ...verdict, depth: deepest, nodes: models } : verdict;
}

/**
 * An ASCII FBX's figures: the triangles of every "PolygonVertexIndex: *N { a: … }" list,
 * counted in place, and its models.
 * @param {string} text
 */
export function fbxAsciiCounts(text) {
  let triangles = 0;
  const head = /PolygonVertexIndex:\s*\*?\d*\s*\{\s*a:/g;
  while (head.exec(text)) {
    let corners = 0;
    let inNumber = false;
    let negative = false;
    const endNumber = () => {
      if (!inNumber) return;
      corners++;
      if (negative) { if (corners > 2) triangles += corners - 2; corners = 0; }
      inNumber = false;
      negative = false;
    };
    let i = head.lastIndex;
    for (; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c >= 48 && c <= 57) inNumber = true;
      else if (c === 45) negative = true; // -
      else if (c === 44) endNumber(); // ,
      else if (c === 125) break; // }
    }
    endNumber();
    head.lastIndex = i;
  }
  const models = (text.match(/^[ \t]*Model:/gm) || []).length;
  const verdict = budgetVerdict('FBX', { triangles, nodes: models });
  return verdict.ok ? { ...verdict, nodes: models } : verdict;
}
