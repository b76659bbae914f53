// The object's mount in the scene:
//   turntable — placed by POS X/Y/Z, spun about the vertical axis;
//   pose      — turned by ROT X/Y/Z and sized by SCALE, so a tilted object spins as a whole;
//   depth     — stretches the object along its own depth axis (DEPTH for shapes that are not
//               extruded by it);
//   content   — the current object, normalised so its largest extent is FIT_SIZE units.
// One scene unit of POS is 1/20 of a world unit, so the sliders' ±80 / ±120 reach the
// frame's edges and the space in front of the camera.
export const FIT_SIZE = 8;
const POS_UNIT = 1 / 20;
const DEG = Math.PI / 180;

export class ObjectRig {
  constructor(scene) {
    this.turntable = new THREE.Group();
    this.pose = new THREE.Group();
    this.depth = new THREE.Group();
    this.turntable.add(this.pose);
    this.pose.add(this.depth);
    scene.add(this.turntable);
    this.content = null;
    this.spin = 0;
  }

  /** Shows `object` (or nothing when null); the previous content is taken out, not disposed. */
  setContent(object) {
    if (this.content) this.depth.remove(this.content);
    this.content = object;
    if (object) this.depth.add(object);
  }

  /** Applies the TRANSFORM and GEOMETRY settings; `zDepth` is the depth stretch factor. */
  applyPose(s, zDepth = 1) {
    this.turntable.position.set(s.posX * POS_UNIT, s.posY * POS_UNIT, s.posZ * POS_UNIT);
    this.pose.rotation.set(s.rotX * DEG, s.rotY * DEG, s.rotZ * DEG, 'XYZ');
    this.pose.scale.setScalar(s.scale);
    this.depth.scale.set(1, 1, zDepth);
  }

  setSpin(angle) {
    this.spin = angle;
    this.turntable.rotation.y = angle;
  }
}

/**
 * Wraps `object` in a group that centres it and scales it so its largest extent (over the
 * axes named in `axes`) is FIT_SIZE: a model in millimetres and one in kilometres both fill
 * the view the same way.
 * @param {THREE.Object3D} object
 * @param {{axes?: Array<'x'|'y'|'z'>}} [opts] which extents count; text ignores its depth
 * @returns {THREE.Group}
 */
export function fitToView(object, { axes = ['x', 'y', 'z'] } = {}) {
  const holder = new THREE.Group();
  holder.add(object);
  object.updateMatrixWorld(true);
  const box = new THREE.Box3().setFromObject(object);
  if (box.isEmpty()) return holder;
  const size = box.getSize(new THREE.Vector3());
  const centre = box.getCenter(new THREE.Vector3());
  const extent = Math.max(...axes.map((a) => size[a]));
  const k = extent > 0 && Number.isFinite(extent) ? FIT_SIZE / extent : 1;
  object.position.sub(centre);
  holder.scale.setScalar(k);
  return holder;
}
