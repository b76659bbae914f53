// Turns one model file into a scene object through the loader of its format. Every file is
// inspected first (model-format.js), so refusals come with a line the user understands and
// the loaders only ever see files they can read.
import { inspectModelFile, loadedStatus } from './model-format.js';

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

function parseGltf(buffer) {
  return new Promise((resolve, reject) => {
    new THREE.GLTFLoader(sealedManager()).parse(buffer, '', (gltf) => resolve(gltf.scene || gltf.scenes[0]), reject);
  });
}

async function parseWith(format, buffer) {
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

/**
 * @param {string} name
 * @param {ArrayBuffer} buffer
 * @returns {Promise<{ok: true, object: THREE.Object3D, triangles: number, status: string} | {ok: false, status: string}>}
 *   never rejects: a refused or broken file comes back as {ok: false} with its status line
 */
export async function loadModel(name, buffer) {
  const verdict = inspectModelFile(name, new Uint8Array(buffer));
  if (!verdict.ok) return verdict;
  let object;
  try {
    object = await parseWith(verdict.format, buffer);
  } catch (err) {
    console.warn(`RED3O: ${name}: ${err && err.message}`);
    return { ok: false, status: 'ERROR: FILE UNREADABLE' };
  }
  if (!object) return { ok: false, status: 'ERROR: FILE UNREADABLE' };
  const triangles = countTriangles(object);
  if (triangles === 0) return { ok: false, status: 'ERROR: NO SURFACES IN FILE' };
  object.updateMatrixWorld(true);
  const box = new THREE.Box3().setFromObject(object);
  if (box.isEmpty() || !Number.isFinite(box.min.x + box.max.x + box.min.y + box.max.y + box.min.z + box.max.z)) {
    return { ok: false, status: 'ERROR: FILE UNREADABLE' };
  }
  return { ok: true, object, triangles, status: loadedStatus(name, triangles) };
}
