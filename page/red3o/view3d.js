// The one WebGL renderer of RED3O and its two ways of drawing the scene:
//   live      — into the 480 × 270 `glCanvas`, the full 16:9 master frame;
//   offscreen — into a render target at an output frame's size, read back as RGBA.
// LOW-RES/NOAA on: the scene is drawn at half resolution with hard pixels and no
// antialiasing, in the live view and in output frames alike. Off: the live view uses the
// context's multisampling and output frames are drawn at twice their size and averaged.
import { ObjectRig } from './rig.js';
import { MASTER_WIDTH, MASTER_HEIGHT } from './output-size.js';
import { flipRows, boxDownsample, nearestResize } from './resample.js';
import { measure } from './render/timeline.js';

const FOV = 35;
const CAMERA_Z = 12;

export class Red3oView {
  /** @param {HTMLCanvasElement} canvas the 480 × 270 live canvas */
  constructor(canvas) {
    this.canvas = canvas;
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true, alpha: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(1);
    // The backing store stays 480 × 270; CSS stretches it with hard pixels.
    this.renderer.setSize(MASTER_WIDTH, MASTER_HEIGHT, false);
    this.renderer.autoClear = true;

    this.scene = new THREE.Scene();
    this.camera = new THREE.PerspectiveCamera(FOV, MASTER_WIDTH / MASTER_HEIGHT, 0.1, 100);
    this.camera.position.set(0, 0, CAMERA_Z);
    this.outputCamera = this.camera.clone();
    this.addLights();
    this.rig = new ObjectRig(this.scene);

    this.lowTarget = null; // half-resolution target of the live view
    this.blit = this.makeBlit();
    this.outTarget = null;
    this.readBuffer = null;
    this.flipBuffer = null;
  }

  addLights() {
    this.scene.add(new THREE.AmbientLight(0xffffff, 0.32));
    const key = new THREE.DirectionalLight(0xffffff, 0.95);
    key.position.set(-4, 6, 8);
    const rim = new THREE.DirectionalLight(0xffffff, 0.55);
    rim.position.set(6, 2, -6);
    const fill = new THREE.DirectionalLight(0xffffff, 0.22);
    fill.position.set(3, -5, 4);
    this.scene.add(key, rim, fill);
  }

  /** A full-frame quad that copies a texture, alpha included, to the canvas. */
  makeBlit() {
    const material = new THREE.MeshBasicMaterial({ map: null, blending: THREE.NoBlending, depthTest: false, depthWrite: false });
    const quad = new THREE.Mesh(new THREE.PlaneGeometry(2, 2), material);
    const scene = new THREE.Scene();
    scene.add(quad);
    return { scene, material, camera: new THREE.OrthographicCamera(-1, 1, 1, -1, 0, 1) };
  }

  setBackground(bgmode, bgcolor) {
    if (bgmode === 'transparent') this.renderer.setClearColor(0x000000, 0);
    else this.renderer.setClearColor(new THREE.Color(bgcolor), 1);
  }

  /** Draws the master frame into glCanvas. */
  renderLive(lowres) {
    const r = this.renderer;
    if (!lowres) {
      r.setRenderTarget(null);
      r.render(this.scene, this.camera);
      return;
    }
    const w = MASTER_WIDTH / 2, h = MASTER_HEIGHT / 2;
    if (!this.lowTarget) {
      this.lowTarget = new THREE.WebGLRenderTarget(w, h, { minFilter: THREE.NearestFilter, magFilter: THREE.NearestFilter, format: THREE.RGBAFormat });
    }
    r.setRenderTarget(this.lowTarget);
    r.render(this.scene, this.camera);
    r.setRenderTarget(null);
    this.blit.material.map = this.lowTarget.texture;
    r.render(this.blit.scene, this.blit.camera);
  }

  /**
   * Draws one output frame: the crop of the master frame at `width` × `height`.
   * @returns {Uint8ClampedArray} top-down RGBA with straight alpha
   */
  renderOffscreen(width, height, lowres) {
    const factor = lowres ? 0.5 : 2;
    const rw = Math.max(1, Math.round(width * factor));
    const rh = Math.max(1, Math.round(height * factor));
    if (!this.outTarget || this.outTarget.width !== rw || this.outTarget.height !== rh) {
      if (this.outTarget) this.outTarget.dispose();
      this.outTarget = new THREE.WebGLRenderTarget(rw, rh, { minFilter: THREE.NearestFilter, magFilter: THREE.NearestFilter, format: THREE.RGBAFormat });
      // The read-back and its flipped copy are kept with the target: a job reads dozens of
      // frames of this size, and a new pair for each (several MB) is garbage the page thread
      // pays for in collections between frames.
      this.readBuffer = new Uint8Array(rw * rh * 4);
      this.flipBuffer = new Uint8ClampedArray(rw * rh * 4);
    }
    // Same vertical field of view, narrower aspect: exactly the centred full-height crop.
    const cam = this.outputCamera;
    cam.copy(this.camera);
    cam.aspect = width / height;
    cam.updateProjectionMatrix();

    const r = this.renderer;
    const previous = r.getRenderTarget();
    const drawStart = performance.now();
    r.setRenderTarget(this.outTarget);
    r.render(this.scene, cam);
    const drawn = measure('red3o-render-draw', drawStart);
    const raw = this.readBuffer;
    r.readRenderTargetPixels(this.outTarget, 0, 0, rw, rh, raw);
    r.setRenderTarget(previous);
    const read = measure('red3o-render-readback', drawn);

    const top = flipRows(raw, rw, rh, this.flipBuffer);
    const out = lowres ? nearestResize(top, rw, rh, width, height) : boxDownsample(top, width, height, 2);
    measure('red3o-render-resample', read);
    return out;
  }

  dispose() {
    if (this.lowTarget) this.lowTarget.dispose();
    if (this.outTarget) this.outTarget.dispose();
    this.readBuffer = this.flipBuffer = null;
    this.renderer.dispose();
  }
}
