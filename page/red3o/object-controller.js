// Keeps the scene's object in step with the page: which source is chosen, what that source
// currently makes, and how it is shaded and posed. Sources are rebuilt only when their own
// inputs change, and every source keeps what it built while another one is shown, so
// switching back and forth is instant and loses nothing.
import { fitToView } from './rig.js';
import { makeMaterial, makePointsMaterial } from './materials.js';
import { buildTextGeometry } from './sources/text-source.js';
import { buildHelm, buildKnot, buildIco } from './sources/demo-objects.js';
import { buildRelief } from './sources/target-source.js';

function disposeTree(object) {
  object.traverse((o) => { if (o.geometry) o.geometry.dispose(); });
}

/** Remembers the materials a model brought, for OVERRIDE MATERIAL unchecked. */
function keepOwnMaterials(object) {
  object.traverse((o) => { if (o.isMesh) o.userData.ownMaterial = o.material; });
  return object;
}

export class ObjectController {
  /**
   * @param {import('./view3d.js').Red3oView} view
   * @param {{sharedImage: import('./shared-image.js').SharedImage, onStatus?: (id: string, text: string) => void}} hooks
   *   `sharedImage`: VAZAZ's image, the TARGET source's input
   */
  constructor(view, hooks) {
    this.view = view;
    this.sharedImage = hooks.sharedImage;
    this.onStatus = hooks.onStatus || (() => {});
    this.text = { key: null, object: null };
    this.target = { key: null, object: null, image: null, imageSerial: 0 };
    this.demo = new Map(); // value → fitted object, or a pending promise
    this.uploaded = null; // { object, name }
    this.pending = new Set();
    this.shownObject = undefined;
    this.materialKey = null;
    this.materials = [];
  }

  /** Resolves once no object is being built (HELM-11 is read asynchronously). */
  async whenContentSettled() {
    while (this.pending.size) await Promise.allSettled([...this.pending]);
  }

  /** The shared image changed: TARGET rebuilds on its next update. */
  sharedImageChanged() {
    this.target.imageSerial++;
  }

  /** Puts an uploaded model in place; the caller has already reported it. */
  setUploaded(object, name) {
    if (this.uploaded) disposeTree(this.uploaded.object);
    this.uploaded = { object: fitToView(keepOwnMaterials(object)), name };
    this.shownObject = undefined;
  }

  hasUploaded() {
    return this.uploaded !== null;
  }

  /** Brings the scene in line with the settings `s` (cheap when nothing changed). */
  update(s) {
    const { object, zDepth } = this.objectFor(s);
    if (object !== this.shownObject) {
      this.view.rig.setContent(object);
      this.shownObject = object;
      this.materialKey = null;
    }
    if (object) this.applyMaterials(object, s);
    this.view.rig.applyPose(s, zDepth);
  }

  objectFor(s) {
    if (s.source === 'text') return { object: this.textObject(s), zDepth: 1 };
    if (s.source === 'target') return { object: this.targetObject(s), zDepth: 1 };
    return { object: this.modelObject(s), zDepth: s.depth / 60 };
  }

  textObject(s) {
    const key = `${s.font}\u0000${s.depth}\u0000${s.text}`;
    if (key !== this.text.key) {
      if (this.text.object) disposeTree(this.text.object);
      const { geometry, status } = buildTextGeometry(s);
      this.text = { key, object: geometry ? fitToView(new THREE.Mesh(geometry), { axes: ['x', 'y'] }) : null };
      this.onStatus('textStatus', status);
    }
    return this.text.object;
  }

  modelObject(s) {
    if (s.demoModel === 'none') return this.uploaded ? this.uploaded.object : null;
    const cached = this.demo.get(s.demoModel);
    if (cached && !(cached instanceof Promise)) return cached;
    if (!cached) {
      if (s.demoModel === 'helm') {
        const p = buildHelm()
          .then((obj) => { this.demo.set('helm', fitToView(keepOwnMaterials(obj))); })
          .catch((err) => { console.error(err); this.demo.delete('helm'); this.onStatus('modelStatus', 'ERROR: HELM-11 UNREADABLE'); })
          .finally(() => this.pending.delete(p));
        this.pending.add(p);
        this.demo.set('helm', p);
        return null;
      }
      const built = fitToView(s.demoModel === 'knot' ? buildKnot() : buildIco());
      this.demo.set(s.demoModel, built);
      return built;
    }
    return null;
  }

  targetObject(s) {
    const image = this.sharedImage.getSharedImage();
    if (!image) {
      this.onStatus('tgStatus', 'NO IMAGE — LOAD ONE IN VAZAZ');
      return null;
    }
    const key = [this.target.imageSerial, s.tgGrid, s.tgRelief, s.tgFloor, s.tgStyle, s.depth].join('|');
    if (key !== this.target.key || image !== this.target.image) {
      if (this.target.object) disposeTree(this.target.object);
      try {
        const info = this.sharedImage.getSharedImageInfo();
        const built = buildRelief(image, s, info ? info.name : undefined);
        this.target = { ...this.target, key, image, object: fitToView(built.object, { axes: ['x', 'y'] }) };
        this.onStatus('tgStatus', built.status);
      } catch (err) {
        console.error(err);
        this.target = { ...this.target, key, image, object: null };
        this.onStatus('tgStatus', 'ERROR: IMAGE UNREADABLE');
      }
    }
    return this.target.object;
  }

  applyMaterials(object, s) {
    const keepOwn = s.source === 'model' && !s.overrideMat;
    const sourceColour = s.source === 'target' && s.tgSrcColor;
    const key = [s.material, s.color, s.flatShade, keepOwn, sourceColour, s.source].join('|');
    if (key === this.materialKey) return;
    for (const m of this.materials) m.dispose();
    const colour = sourceColour ? '#ffffff' : s.color;
    const mesh = makeMaterial(s.material, { color: colour, flat: s.flatShade, vertexColors: sourceColour });
    const points = makePointsMaterial({ color: colour, vertexColors: sourceColour, size: 2 });
    const lines = new THREE.LineBasicMaterial({ color: new THREE.Color(colour), vertexColors: sourceColour });
    this.materials = [mesh, points, lines];
    object.traverse((o) => {
      if (o.isMesh) o.material = keepOwn && o.userData.ownMaterial ? o.userData.ownMaterial : mesh;
      else if (o.isPoints) o.material = points;
      else if (o.isLineSegments || o.isLine) o.material = lines;
    });
    this.materialKey = key;
  }
}
