// The benchmark's input: the 24 frames of the page's default render, drawn by
// the page itself and passed through the shared stage with the default
// settings (Bayer 8x8, 2 levels, duotone #2e3fcf / #f5a623).
import { applyStage, stagePalette } from '../../page/stage/stage.js';
import { launchBrowser, openPage, hideGate } from '../../tests/e2e/lib/browser.mjs';

/**
 * @returns {Promise<{width: number, height: number, delayCs: number, stage: object,
 *   palette: Array<[number,number,number]>, frames: Uint8ClampedArray[], source: string}>}
 */
export async function defaultRenderFrames() {
  const browser = await launchBrowser();
  try {
    const page = await openPage(browser, { width: 1600, height: 900 });
    await hideGate(page);
    await page.waitForFunction(() => window.QUILL && window.QUILL.render, null, { timeout: 30000 });
    const captured = await page.evaluate(async () => {
      const { settings, images } = await window.QUILL.render.captureFrames();
      const blob = new Blob(images.map((im) => im.data));
      const url = await new Promise((resolve) => { const r = new FileReader(); r.onload = () => resolve(r.result); r.readAsDataURL(blob); });
      return { settings, base64: url.slice(url.indexOf(',') + 1) };
    });
    const { settings } = captured;
    const all = Buffer.from(captured.base64, 'base64');
    const size = settings.width * settings.height * 4;
    const frames = [];
    for (let i = 0; i < settings.frames; i++) {
      const raw = new Uint8ClampedArray(all.buffer, all.byteOffset + i * size, size);
      frames.push(applyStage({ width: settings.width, height: settings.height, data: raw }, settings.stage).data);
    }
    return {
      width: settings.width,
      height: settings.height,
      delayCs: 17,
      stage: settings.stage,
      palette: stagePalette(settings.stage),
      frames,
      source: `the page's default render (${settings.source} source), staged`,
    };
  } finally {
    await browser.close();
  }
}

/**
 * Frames that need no page: a lit sphere with bands turning once over the
 * frames, on the BG colour, staged the same way. For checking the encoders
 * while the page is not built; BENCH_FRAMES=synthetic selects it.
 */
export function syntheticFrames({ width = 480, height = 480, count = 24 } = {}) {
  const stage = { dither: 'bayer8', levels: 2, palette: 'duo', color: '#2e3fcf', bg: '#f5a623', crtBake: false, crtAmount: 70, crtScan: 3 };
  const frames = [];
  for (let f = 0; f < count; f++) {
    const turn = (2 * Math.PI * f) / count;
    const data = new Uint8ClampedArray(width * height * 4);
    const r = Math.min(width, height) * 0.38;
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const j = (y * width + x) * 4;
        const dx = (x - width / 2) / r, dy = (y - height / 2) / r, d2 = dx * dx + dy * dy;
        if (d2 > 1) { data[j] = 245; data[j + 1] = 166; data[j + 2] = 35; data[j + 3] = 255; continue; }
        const dz = Math.sqrt(1 - d2);
        const lon = Math.atan2(dx, dz) + turn;
        const band = 0.75 + 0.25 * Math.sign(Math.sin(lon * 6));
        const v = Math.max(0, 0.55 * dx * -0.5 + 0.6 * -dy * 0.5 + 0.8 * dz) * band;
        data[j] = 46 * v * 2; data[j + 1] = 63 * v * 2; data[j + 2] = 207 * v * 1.2; data[j + 3] = 255;
      }
    }
    frames.push(applyStage({ width, height, data }, stage).data);
  }
  return { width, height, delayCs: 17, stage, palette: stagePalette(stage), frames, source: 'synthetic shaded sphere, staged' };
}
