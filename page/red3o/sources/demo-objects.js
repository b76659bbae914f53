// The DEMO OBJECT shapes. HELM-11 is our own helmet, generated at build time as a binary FBX
// with zlib-compressed arrays and read back here through the FBX loader and fflate, the same
// path a user's FBX file takes.
import helmFbx from '../../../build/media/helm11.fbx' with { type: 'bytes' };
import { loadModel } from './model-loader.js';

export const HELM_FILE_NAME = 'helm11.fbx';

/** @returns {Promise<THREE.Object3D>} */
export async function buildHelm() {
  const copy = helmFbx.slice().buffer;
  const result = await loadModel(HELM_FILE_NAME, copy);
  if (!result.ok) throw new Error(`HELM-11 demo object: ${result.status}`);
  return result.object;
}

export function buildKnot() {
  return new THREE.Mesh(new THREE.TorusKnotGeometry(1.5, 0.46, 150, 18, 2, 3));
}

export function buildIco() {
  return new THREE.Mesh(new THREE.IcosahedronGeometry(2, 0));
}
