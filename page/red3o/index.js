// The RED3O page: its controls, the live 3D view and the model file input. The render job
// (page/red3o/render/) draws its frames through scene.js.
import './red3o.css';
import { Red3oView } from './view3d.js';
import { ObjectController } from './object-controller.js';
import { LiveLoop, spinRate } from './live-loop.js';
import { drawCropGuide } from './overlay.js';
import { cropLabel } from './output-size.js';
import { readSettings } from './controls.js';
import { initReadouts } from './readouts.js';
import { attachScene, renderFrame, getRenderSettings, whenSceneReady } from './scene.js';
import { initRenderJob } from './render/index.js';
import { loadModel, objWorkerCount } from './sources/model-loader.js';
import { groupThousands } from './sources/model-budget.js';

export { highlightString } from './string-highlight.js';
export { initRed3oFields } from './fields.js';
export { createSharedImage } from './shared-image.js';

const $ = (id) => document.getElementById(id);

// Where the live view is paced (a machine drawing in software, where each of its frames is read
// back and painted on the page thread), a render job takes the page thread's time: the live view
// keeps turning, at a few frames a second, until the GIF is done.
const LIVE_FRAME_MS_RENDERING = 100;
const liveFrameWhileRendering = (paced, rendering) => (paced > 0 && rendering ? Math.max(paced, LIVE_FRAME_MS_RENDERING) : paced);

function showSourceBlock() {
  const value = document.querySelector('input[name="src"]:checked')?.value || 'model';
  // Hidden blocks keep their values: they are only taken out of the layout.
  $('srcTextOpts').classList.toggle('hidden', value !== 'text');
  $('srcModelOpts').classList.toggle('hidden', value !== 'model');
  $('srcTargetOpts').classList.toggle('hidden', value !== 'target');
}

function refreshCrop() {
  const { aspect, basesize } = readSettings();
  $('gifVpLabel').textContent = cropLabel(aspect, basesize);
  drawCropGuide($('overlay'), aspect);
}

function refreshBackgroundHint() {
  $('red3oViewport').classList.toggle('transp', $('bgmode').value === 'transparent');
}

function setStatus(id, text) {
  const el = $(id);
  if (el && el.textContent !== text) el.textContent = text;
}

/**
 * Wires the RED3O page. Returns its API, with the render job's as `render`, or null where the
 * page cannot run (no markup, no WebGL). `liveFrameMs()` is the least time between two frames
 * of the live view (by default every refresh draws one); `saver` saves the GIF (page/kit/save-file.js);
 * `sharedImage` is VAZAZ's image (./shared-image.js), the TARGET source's input; `sharedStage`
 * the shared stage settings a render reads (page/stage/settings.js).
 */
export function initRed3o({ liveFrameMs, saver, sharedImage, sharedStage }) {
  const pageEl = document.querySelector('.modpage[data-mod="red3o"]');
  if (!pageEl || !$('glCanvas')) return null;

  initReadouts();
  document.querySelectorAll('input[name="src"]').forEach((r) => r.addEventListener('change', showSourceBlock));
  showSourceBlock();
  $('aspect').addEventListener('change', refreshCrop);
  $('basesize').addEventListener('change', refreshCrop);
  refreshCrop();
  $('bgmode').addEventListener('change', refreshBackgroundHint);
  refreshBackgroundHint();

  let view;
  try {
    view = new Red3oView($('glCanvas'));
  } catch (err) {
    console.error('RED3O: no WebGL:', err);
    setStatus('gifReadout', 'NO 3D — WEBGL UNAVAILABLE');
    $('renderBtn').disabled = true;
    return null;
  }
  const controller = new ObjectController(view, { sharedImage, onStatus: setStatus });
  attachScene(view, controller, sharedStage);
  const render = initRenderJob(document, { saver });

  let spin = 0;
  const loop = new LiveLoop(pageEl, (dt) => {
    const s = readSettings();
    controller.update(s);
    spin = (spin + spinRate(s.speed) * dt) % (2 * Math.PI);
    view.rig.setSpin(spin);
    view.setBackground(s.bgmode, s.bgcolor);
    view.renderLive(s.lowres);
  }, { minFrameMs: () => liveFrameWhileRendering(liveFrameMs ? liveFrameMs() : 0, render.running) });

  sharedImage.onSharedImageChange(() => controller.sharedImageChanged());

  // One model file at a time: a newer pick cancels a load still in progress. Whatever goes
  // wrong, the status line ends on a verdict: loadModel settles by its deadline, and an
  // error outside it (reading the file, putting the object in place) is reported here.
  let loadSerial = 0;
  let loadAbort = null;
  async function loadFile(file, { deadlineMs } = {}) {
    const serial = ++loadSerial;
    if (loadAbort) loadAbort.abort();
    const abort = (loadAbort = new AbortController());
    const report = (text) => { if (serial === loadSerial) setStatus('modelStatus', text); };
    report(`LOADING ${file.name}…`);
    let result;
    try {
      let buffer;
      try {
        buffer = await file.arrayBuffer();
      } catch {
        result = { ok: false, status: 'ERROR: FILE UNREADABLE' };
        report(result.status);
        return result;
      }
      result = await loadModel(file.name, buffer, {
        deadlineMs,
        signal: abort.signal,
        onCounted: (triangles) => report(`LOADING ${file.name} — ${groupThousands(triangles)} TRIS…`),
      });
      if (serial !== loadSerial) return result;
      if (result.ok) {
        controller.setUploaded(result.object, file.name);
        const demo = $('demoModel');
        demo.value = 'none';
        demo.dispatchEvent(new Event('change', { bubbles: true }));
        controller.update(readSettings());
      }
      report(result.status);
    } catch (err) {
      console.error(`RED3O: ${file.name}:`, err);
      result = { ok: false, status: 'ERROR: MODEL COULD NOT BE SHOWN' };
      report(result.status);
    } finally {
      if (loadAbort === abort) loadAbort = null;
    }
    return result;
  }
  $('modelFileBtn').addEventListener('click', () => $('modelFile').click());
  $('modelFile').addEventListener('change', () => {
    const input = $('modelFile');
    const file = input.files && input.files[0];
    // Clear the input so picking the same file again loads it again.
    if (file) loadFile(file).finally(() => { input.value = ''; });
  });

  return {
    render,
    renderFrame,
    getRenderSettings,
    whenSceneReady,
    loadModelFile: loadFile,
    getSharedImage: sharedImage.getSharedImage,
    setSharedImage: sharedImage.setSharedImage,
    /** Diagnostics: frames the live view has drawn, and what the scene currently shows. */
    stats: () => (controller.update(readSettings()), {
      liveFrames: loop.framesDrawn,
      hasObject: Boolean(view.rig.content),
      triangles: countShown(view.rig.content),
      uploaded: controller.hasUploaded(),
      materialType: firstMaterialType(view.rig.content),
      loadWorkers: objWorkerCount(),
    }),
  };
}

function countShown(object) {
  let n = 0;
  if (object) object.traverse((o) => { if (o.isMesh && o.geometry) { const g = o.geometry; n += Math.floor((g.index ? g.index.count : g.attributes.position.count) / 3); } });
  return n;
}

function firstMaterialType(object) {
  let type = null;
  if (object) object.traverse((o) => { if (!type && o.material) type = o.material.type; });
  return type;
}
