// Turns one model file into a scene object through the loader of its format. Every file is
// inspected first (model-format.js) and its figures read from its own counts
// (model-budget.js), so refusals come with a line the user understands and the loaders only
// ever see files they can read at a size the page can draw.
//
// OBJ files, the ones that come largest, are counted and parsed on a worker once they are
// big enough for the parse to outlast the worker's start: the page keeps drawing and taking
// input meanwhile. glTF and FBX parse on the page (their loaders make
// textures through the document), but only after their counts have passed.
import { inspectModelFile, loadedStatus } from './model-format.js';
import { TRIANGLE_BUDGET, UNREADABLE, budgetVerdict, gltfCounts, objTriangles, fbxBinaryCounts, fbxAsciiCounts } from './model-budget.js';

/** A load that has not ended by then is given up, whatever it is waiting for. */
export const LOAD_DEADLINE_MS = 60_000;

/** OBJ files from this size on parse on a worker; smaller ones take less than its start-up. */
export const OBJ_WORKER_FROM_BYTES = 512 * 1024;

const CANCELLED = Object.freeze({ ok: false, status: 'CANCELLED' });

/**
 * A loading manager that lets a model reach nothing outside itself: files embedded as data:
 * or blob: URLs load; any other reference (a texture beside the model, an address on the
 * network) is answered with an empty image instead of being fetched.
 */
function sealedManager() {
  const manager = new THREE.LoadingManager();
  const BLANK = 'data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7';
  manager.setURLModifier((url) => (/^(data|blob):/i.test(url) ? url : BLANK));
  return manager;
}

/** Triangles drawn by the meshes under `object`. */
export function countTriangles(object) {
  let tris = 0;
  object.traverse((o) => {
    if (!o.isMesh || !o.geometry) return;
    const g = o.geometry;
    const n = g.index ? g.index.count : g.attributes.position ? g.attributes.position.count : 0;
    tris += Math.floor(n / 3);
  });
  return tris;
}

function gltfJson(bytes) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const isGlb = bytes.length >= 20 && dv.getUint32(0, true) === 0x46546c67; // "glTF"
  const text = isGlb ? bytes.subarray(20, 20 + dv.getUint32(12, true)) : bytes;
  return JSON.parse(new TextDecoder().decode(text));
}

/** The file's own figures, before its loader runs. */
function countsOf(format, bytes) {
  if (format === 'glb' || format === 'gltf') return gltfCounts(gltfJson(bytes));
  if (format === 'fbx') {
    const binary = bytes.length > 20 && String.fromCharCode(...bytes.subarray(0, 18)) === 'Kaydara FBX Binary';
    if (binary) return fbxBinaryCounts(bytes, (data) => globalThis.fflate.unzlibSync(data));
    return fbxAsciiCounts(new TextDecoder('latin1').decode(bytes));
  }
  return budgetVerdict('OBJ', { triangles: objTriangles(bytes) });
}

function parseGltf(buffer) {
  return new Promise((resolve, reject) => {
    new THREE.GLTFLoader(sealedManager()).parse(buffer, '', (gltf) => resolve(gltf.scene || gltf.scenes[0]), reject);
  });
}

function parseOnPage(format, buffer) {
  switch (format) {
    case 'glb':
    case 'gltf':
      return parseGltf(buffer);
    case 'obj':
      return new THREE.OBJLoader(sealedManager()).parse(new TextDecoder().decode(buffer));
    case 'fbx':
      return new THREE.FBXLoader(sealedManager()).parse(buffer, '');
    default:
      throw new Error(`no loader for ${format}`);
  }
}

// ---- OBJ on a worker ---------------------------------------------------------------------

/** The worker's own code; it runs beside three.js and the OBJ loader, with objTriangles. */
function objWorkerMain() {
  self.onmessage = (event) => {
    const { buffer, budget } = event.data;
    try {
      const bytes = new Uint8Array(buffer);
      const triangles = objTriangles(bytes);
      self.postMessage({ type: 'counted', triangles });
      if (triangles > budget) return;
      const group = new THREE.OBJLoader().parse(new TextDecoder().decode(bytes));
      const transfer = new Set();
      const parts = group.children.map((child) => {
        const attributes = {};
        for (const [key, attr] of Object.entries(child.geometry.attributes)) {
          attributes[key] = { array: attr.array, itemSize: attr.itemSize, normalized: attr.normalized };
          transfer.add(attr.array.buffer);
        }
        const materials = Array.isArray(child.material) ? child.material : [child.material];
        return {
          kind: child.isMesh ? 'mesh' : child.isPoints ? 'points' : 'lines',
          name: child.name,
          attributes,
          groups: child.geometry.groups,
          multi: Array.isArray(child.material),
          materials: materials.map((m) => ({ name: m.name, flatShading: Boolean(m.flatShading), vertexColors: Boolean(m.vertexColors) })),
        };
      });
      self.postMessage({ type: 'done', triangles, parts }, [...transfer]);
    } catch (err) {
      self.postMessage({ type: 'error', message: String(err && err.message) });
    }
  };
}

let objWorkerUrl;
/**
 * The worker script: the page's own copies of three.js and the OBJ loader (inlined in the
 * document as classic scripts), then the counter and the worker's code. Made once.
 * @returns {string | null} null when the page does not carry them as inline scripts
 */
function objWorkerScriptUrl() {
  if (objWorkerUrl !== undefined) return objWorkerUrl;
  const lib = (name) => {
    const el = document.querySelector(`script[data-lib="${name}"]`);
    return el && el.textContent.length > 0 ? el.textContent : null;
  };
  const three = lib('three.js r128');
  const objLoader = lib('OBJLoader r128');
  objWorkerUrl = null;
  if (three && objLoader && typeof Worker === 'function') {
    const source = `${three}\n;${objLoader}\n;const objTriangles = (${objTriangles});\n(${objWorkerMain})();\n`;
    objWorkerUrl = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
  }
  return objWorkerUrl;
}

/** Builds the scene objects the worker described, around the arrays it handed over. */
function objFromParts(parts) {
  const group = new THREE.Group();
  for (const part of parts) {
    const geometry = new THREE.BufferGeometry();
    for (const [key, a] of Object.entries(part.attributes)) geometry.setAttribute(key, new THREE.BufferAttribute(a.array, a.itemSize, a.normalized));
    for (const g of part.groups) geometry.addGroup(g.start, g.count, g.materialIndex);
    const materials = part.materials.map((m) => {
      let material;
      if (part.kind === 'mesh') material = new THREE.MeshPhongMaterial({ flatShading: m.flatShading, vertexColors: m.vertexColors });
      else if (part.kind === 'points') material = new THREE.PointsMaterial({ size: 1, sizeAttenuation: false, vertexColors: m.vertexColors });
      else material = new THREE.LineBasicMaterial({ vertexColors: m.vertexColors });
      material.name = m.name;
      return material;
    });
    const Kind = part.kind === 'mesh' ? THREE.Mesh : part.kind === 'points' ? THREE.Points : THREE.LineSegments;
    const object = new Kind(geometry, part.multi ? materials : materials[0]);
    object.name = part.name;
    group.add(object);
  }
  return group;
}

/** Live OBJ workers, for diagnostics: a load that ends, fails, times out or is cancelled ends its own. */
let liveObjWorkers = 0;
export const objWorkerCount = () => liveObjWorkers;

/**
 * Counts and parses an OBJ on a worker.
 * @returns {Promise<{refused: {ok: false, status: string}} | {object: THREE.Object3D} | {unavailable: true}>}
 */
function parseObjOnWorker(url, buffer, { onCounted, cancel }) {
  return new Promise((resolve, reject) => {
    if (cancel.cancelled) { resolve({ refused: CANCELLED }); return; }
    let worker;
    try {
      worker = new Worker(url);
    } catch {
      // A document that may not start workers from blob: addresses parses on the page instead.
      objWorkerUrl = null;
      resolve({ unavailable: true });
      return;
    }
    liveObjWorkers++;
    let ended = false;
    const end = () => {
      if (ended) return;
      ended = true;
      worker.onmessage = null;
      worker.onerror = null;
      worker.terminate();
      liveObjWorkers--;
    };
    cancel.onCancel(() => { end(); resolve({ refused: CANCELLED }); });
    worker.onerror = (event) => { event.preventDefault(); end(); reject(new Error(event.message || 'OBJ worker failed')); };
    worker.onmessage = ({ data }) => {
      if (data.type === 'counted') {
        const verdict = budgetVerdict('OBJ', { triangles: data.triangles });
        if (!verdict.ok) { end(); resolve({ refused: verdict }); } else onCounted(data.triangles);
      } else if (data.type === 'done') {
        end();
        resolve({ object: objFromParts(data.parts) });
      } else {
        end();
        reject(new Error(data.message));
      }
    };
    // The bytes move to the worker; the caller keeps no use for them.
    worker.postMessage({ buffer, budget: TRIANGLE_BUDGET }, [buffer]);
  });
}

// ---- the load ------------------------------------------------------------------------------

/** Lets the status line paint before the page thread is taken by a parse. */
const nextTask = () => new Promise((resolve) => setTimeout(resolve, 0));

/** Cancels a load once: what is running ends, what would start next does not. */
class Cancel {
  constructor() { this.cancelled = false; this.hooks = []; }
  onCancel(hook) { if (this.cancelled) hook(); else this.hooks.push(hook); }
  cancel() {
    this.cancelled = true;
    for (const hook of this.hooks.splice(0)) hook();
  }
}

async function loadWithin(name, buffer, { onCounted, cancel }) {
  const isCancelled = () => cancel.cancelled;
  const bytes = new Uint8Array(buffer);
  const verdict = inspectModelFile(name, bytes);
  if (!verdict.ok) return verdict;

  let object;
  let parsed = null;
  const url = verdict.format === 'obj' && bytes.length >= OBJ_WORKER_FROM_BYTES ? objWorkerScriptUrl() : null;
  try {
    if (url) {
      parsed = await parseObjOnWorker(url, buffer, { onCounted, cancel });
      if (parsed.refused) return parsed.refused;
      object = parsed.object;
    }
    if (!url || parsed.unavailable) {
      const counts = countsOf(verdict.format, bytes);
      if (!counts.ok) return counts;
      onCounted(counts.triangles);
      await nextTask();
      if (isCancelled()) return CANCELLED;
      object = await parseOnPage(verdict.format, buffer);
    }
  } catch (err) {
    console.warn(`RED3O: ${name}: ${err && err.message}`);
    return UNREADABLE;
  }
  if (isCancelled()) return CANCELLED;
  if (!object) return UNREADABLE;
  const triangles = countTriangles(object);
  if (triangles === 0) return { ok: false, status: 'ERROR: NO SURFACES IN FILE' };
  object.updateMatrixWorld(true);
  const box = new THREE.Box3().setFromObject(object);
  if (box.isEmpty() || !Number.isFinite(box.min.x + box.max.x + box.min.y + box.max.y + box.min.z + box.max.z)) {
    return UNREADABLE;
  }
  return { ok: true, object, triangles, status: loadedStatus(name, triangles) };
}

/**
 * @param {string} name
 * @param {ArrayBuffer} buffer  handed over: an OBJ's bytes move to its worker
 * @param {{deadlineMs?: number, signal?: AbortSignal, onCounted?: (triangles: number) => void}} [options]
 *   onCounted: the file's triangle count once it is known and within the budget, before
 *   the geometry is built; signal: aborting it ends the load at once ("CANCELLED")
 * @returns {Promise<{ok: true, object: THREE.Object3D, triangles: number, status: string} | {ok: false, status: string}>}
 *   never rejects, and always settles by the deadline: a refused, broken, abandoned or
 *   overdue file comes back as {ok: false} with its status line
 */
export function loadModel(name, buffer, { deadlineMs = LOAD_DEADLINE_MS, signal, onCounted = () => {} } = {}) {
  if (signal && signal.aborted) return Promise.resolve(CANCELLED);
  const cancel = new Cancel();
  const stop = () => cancel.cancel();
  let timer;
  let onAbort;
  const ends = [
    loadWithin(name, buffer, { onCounted, cancel }).catch((err) => {
      console.warn(`RED3O: ${name}: ${err && err.message}`);
      return UNREADABLE;
    }),
    new Promise((resolve) => {
      timer = setTimeout(() => {
        stop();
        resolve({ ok: false, status: `ERROR: LOAD TIMED OUT AFTER ${Number((deadlineMs / 1000).toFixed(1))} S` });
      }, deadlineMs);
    }),
  ];
  if (signal) {
    ends.push(new Promise((resolve) => {
      onAbort = () => { stop(); resolve(CANCELLED); };
      signal.addEventListener('abort', onAbort, { once: true });
    }));
  }
  return Promise.race(ends).finally(() => {
    clearTimeout(timer);
    if (signal && onAbort) signal.removeEventListener('abort', onAbort);
    stop();
  });
}
