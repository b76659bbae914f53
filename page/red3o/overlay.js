// The crop guide over the 16:9 master frame: the part the chosen aspect keeps stays clear,
// the rest is dimmed, and the kept part is framed with corner marks and a centre cross.
// Drawn on whole pixels of the 480 × 270 overlay so it stays hard-edged when stretched.
import { cropRect } from './output-size.js';

const PHOS = '#eef1ff';

export function drawCropGuide(canvas, aspect) {
  const ctx = canvas.getContext('2d');
  const W = canvas.width, H = canvas.height;
  const c = cropRect(aspect, W, H);
  const x0 = Math.round(c.x), y0 = Math.round(c.y);
  const x1 = Math.round(c.x + c.width), y1 = Math.round(c.y + c.height);
  ctx.clearRect(0, 0, W, H);
  ctx.fillStyle = 'rgba(0, 0, 0, 0.62)';
  ctx.fillRect(0, 0, x0, H);
  ctx.fillRect(x1, 0, W - x1, H);
  ctx.fillStyle = 'rgba(238, 241, 255, 0.08)';
  // Faint hatching in the dimmed bands, so they read as "outside" even over a dark scene.
  for (const [a, b] of [[0, x0], [x1, W]]) {
    for (let y = 0; y < H; y++) for (let x = a; x < b; x++) if ((x + y) % 6 === 0) ctx.fillRect(x, y, 1, 1);
  }
  ctx.fillStyle = PHOS;
  const line = (x, y, w, h) => ctx.fillRect(x, y, w, h);
  // Frame: dotted edges, solid corners.
  for (let x = x0; x < x1; x += 4) { line(x, y0, 2, 1); line(x, y1 - 1, 2, 1); }
  for (let y = y0; y < y1; y += 4) { line(x0, y, 1, 2); line(x1 - 1, y, 1, 2); }
  const k = 10;
  line(x0, y0, k, 2); line(x0, y0, 2, k);
  line(x1 - k, y0, k, 2); line(x1 - 2, y0, 2, k);
  line(x0, y1 - 2, k, 2); line(x0, y1 - k, 2, k);
  line(x1 - k, y1 - 2, k, 2); line(x1 - 2, y1 - k, 2, k);
  const cx = Math.round((x0 + x1) / 2), cy = Math.round((y0 + y1) / 2);
  ctx.globalAlpha = 0.5;
  line(cx - 5, cy, 4, 1); line(cx + 2, cy, 4, 1); line(cx, cy - 5, 1, 4); line(cx, cy + 2, 1, 4);
  ctx.globalAlpha = 1;
}
