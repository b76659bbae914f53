// ASA's portrait: a head and shoulders rendered as a dot-matrix display would show it.
// A shaded bust is sampled once per matrix cell, dithered to lit/unlit by error diffusion,
// and every lit cell becomes an anti-aliased round dot on the console's screen colour.
import { clamp, smoothstep, hexToRgb } from './shape-math.mjs';
import { encodePng } from './png-file.mjs';

export const PORTRAIT_SIZE = 1000;
export const PORTRAIT_GROUND = '#010401';
export const PORTRAIT_DOT = '#f4f6ff';

const PITCH = 8; // pixels per matrix cell
const CELLS = PORTRAIT_SIZE / PITCH;
const DOT_RADIUS_MIN = 2.9;
const DOT_RADIUS_MAX = 3.9;
const CELL_SAMPLES = 3; // per axis, when sampling the bust for one cell

const ellipse = (u, v, cu, cv, ru, rv) => ((u - cu) / ru) ** 2 + ((v - cv) / rv) ** 2;
const soft = (d, width) => 1 - smoothstep(1 - width, 1 + width, d); // 1 inside an ellipse, fading at its edge

// Light from upper left, in front.
const LIGHT = (() => {
  const l = [-0.55, -0.45, 0.7];
  const n = Math.hypot(...l);
  return l.map((c) => c / n);
})();

function headLight(u, v) {
  const nx = (u - 0.5) / 0.16;
  const ny = (v - 0.385) / 0.215;
  const nz = Math.sqrt(Math.max(0, 1 - nx * nx - ny * ny));
  const lambert = Math.max(0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]);
  const rim = Math.max(0, nx) ** 3 * 0.45; // back light catching the far cheek
  let l = 0.2 + 0.95 * lambert + rim;
  // Features: sockets and brows in shadow, a lit nose ridge with its shadow, the mouth line.
  l *= 1 - 0.8 * soft(ellipse(u, v, 0.438, 0.372, 0.046, 0.028), 0.35);
  l *= 1 - 0.8 * soft(ellipse(u, v, 0.562, 0.372, 0.046, 0.028), 0.35);
  l += 0.5 * soft(ellipse(u, v, 0.44, 0.373, 0.009, 0.007), 0.3); // catch-lights
  l += 0.35 * soft(ellipse(u, v, 0.56, 0.373, 0.008, 0.006), 0.3);
  l *= 1 - 0.35 * soft(ellipse(u, v, 0.44, 0.338, 0.05, 0.01), 0.5);
  l *= 1 - 0.35 * soft(ellipse(u, v, 0.56, 0.338, 0.05, 0.01), 0.5);
  l += 0.25 * soft(ellipse(u, v, 0.496, 0.42, 0.012, 0.05), 0.5);
  l *= 1 - 0.5 * soft(ellipse(u, v, 0.522, 0.445, 0.016, 0.03), 0.5);
  l *= 1 - 0.7 * soft(ellipse(u, v, 0.5, 0.505, 0.05, 0.009), 0.4);
  l += 0.12 * soft(ellipse(u, v, 0.5, 0.52, 0.035, 0.01), 0.5); // lower lip
  return l;
}

function hairLight(u, v) {
  const nx = (u - 0.5) / 0.185;
  const ny = (v - 0.36) / 0.235;
  const nz = Math.sqrt(Math.max(0, 1 - nx * nx - ny * ny));
  const lambert = Math.max(0, nx * LIGHT[0] + ny * LIGHT[1] + nz * LIGHT[2]);
  const strands = 0.5 + 0.5 * Math.sin(Math.atan2(v - 0.6, u - 0.5) * 90 + nx * 6);
  const edge = Math.exp(-((1 - Math.hypot(nx, ny)) / 0.08)) * Math.max(0, -nx * 0.5 - ny * 0.8); // sheen on the lit crown
  return 0.05 + 0.4 * lambert * (0.6 + 0.4 * strands) + 0.6 * edge;
}

/** Brightness of the bust at (u, v) in 0..1 units of the picture; 0 is the ground. */
export function bustLight(u, v) {
  const cx = u - 0.5;
  // Shoulders and chest: a rounded slope out to the picture's edges, lit like a wide cylinder.
  const shoulderLine = 0.705 + 1.1 * Math.max(0, Math.abs(cx) - 0.075) ** 2;
  const torso = smoothstep(-0.004, 0.004, v - shoulderLine) * (1 - smoothstep(0.43, 0.45, Math.abs(cx)));
  let l = 0;
  if (torso > 0) {
    const across = clamp(cx / 0.45, -1, 1);
    const lambert = Math.max(0, -across * 0.6 + Math.sqrt(1 - across * across) * 0.8);
    let shade = 0.1 + 0.55 * lambert * (1 - 0.3 * smoothstep(0.75, 1, v));
    // The collar's V opening shows the neck's shadow.
    const collar = Math.abs(cx) < 0.09 - (v - 0.7) * 0.55 && v < 0.86 ? 0.45 : 1;
    shade *= collar;
    shade += 0.25 * Math.exp(-(((v - shoulderLine) / 0.012) ** 2)); // light along the shoulder seam
    l = torso * shade;
  }
  // Neck: a cylinder shadowed by the jaw.
  if (Math.abs(cx) < 0.072 && v > 0.5 && v < shoulderLine + 0.02) {
    const across = cx / 0.072;
    const lambert = Math.max(0, -across * 0.6 + Math.sqrt(1 - across * across) * 0.8);
    l = Math.max(l, (0.08 + 0.5 * lambert) * smoothstep(0.56, 0.66, v) * (1 - smoothstep(0.95, 1, Math.abs(across))));
  }
  const head = ellipse(u, v, 0.5, 0.385, 0.16, 0.215);
  const hair = ellipse(u, v, 0.5, 0.36, 0.185, 0.235);
  const hairline = v < 0.29 + 0.07 * Math.abs(cx / 0.16) ** 2 || Math.abs(cx) > 0.145;
  if (hair < 1 && (head >= 1 || hairline) && v < 0.5) {
    l = hairLight(u, v) * soft(hair, 0.03);
  } else if (head < 1.04) {
    l = Math.max(l * (1 - soft(head, 0.04)), headLight(u, v) * soft(head, 0.04));
  }
  return clamp(l) ** 0.85;
}

function cellLightMap() {
  const light = new Float64Array(CELLS * CELLS);
  for (let j = 0; j < CELLS; j++) {
    for (let i = 0; i < CELLS; i++) {
      let sum = 0;
      for (let sy = 0; sy < CELL_SAMPLES; sy++) {
        for (let sx = 0; sx < CELL_SAMPLES; sx++) {
          const u = (i * PITCH + ((sx + 0.5) * PITCH) / CELL_SAMPLES) / PORTRAIT_SIZE;
          const v = (j * PITCH + ((sy + 0.5) * PITCH) / CELL_SAMPLES) / PORTRAIT_SIZE;
          sum += bustLight(u, v);
        }
      }
      light[j * CELLS + i] = sum / (CELL_SAMPLES * CELL_SAMPLES);
    }
  }
  return light;
}

/** Floyd–Steinberg over the cells, serpentine so no diagonal drift shows. Lit cells keep their light for sizing. */
function ditherCells(light) {
  const error = Float64Array.from(light);
  const lit = new Uint8Array(CELLS * CELLS);
  for (let j = 0; j < CELLS; j++) {
    const leftToRight = j % 2 === 0;
    for (let k = 0; k < CELLS; k++) {
      const i = leftToRight ? k : CELLS - 1 - k;
      const at = j * CELLS + i;
      const old = error[at];
      const on = old >= 0.5 ? 1 : 0;
      lit[at] = on;
      const e = old - on;
      const dir = leftToRight ? 1 : -1;
      const spread = (di, dj, w) => {
        const ii = i + di * dir;
        const jj = j + dj;
        if (ii >= 0 && ii < CELLS && jj < CELLS) error[jj * CELLS + ii] += e * w;
      };
      spread(1, 0, 7 / 16);
      spread(-1, 1, 3 / 16);
      spread(0, 1, 5 / 16);
      spread(1, 1, 1 / 16);
    }
  }
  return lit;
}

export function renderPortrait() {
  const ground = hexToRgb(PORTRAIT_GROUND);
  const dot = hexToRgb(PORTRAIT_DOT);
  const light = cellLightMap();
  const lit = ditherCells(light);
  const rgba = new Uint8Array(PORTRAIT_SIZE * PORTRAIT_SIZE * 4);
  for (let p = 0; p < PORTRAIT_SIZE * PORTRAIT_SIZE; p++) {
    rgba.set(ground, p * 4);
    rgba[p * 4 + 3] = 255;
  }
  for (let j = 0; j < CELLS; j++) {
    for (let i = 0; i < CELLS; i++) {
      if (!lit[j * CELLS + i]) continue;
      // Brighter cells get fuller dots, as a display's glow spreads with drive.
      const radius = DOT_RADIUS_MIN + (DOT_RADIUS_MAX - DOT_RADIUS_MIN) * clamp(light[j * CELLS + i]);
      const cx = i * PITCH + PITCH / 2;
      const cy = j * PITCH + PITCH / 2;
      for (let y = j * PITCH; y < (j + 1) * PITCH; y++) {
        for (let x = i * PITCH; x < (i + 1) * PITCH; x++) {
          const distance = Math.hypot(x + 0.5 - cx, y + 0.5 - cy);
          const cover = clamp(radius + 0.5 - distance);
          if (cover <= 0) continue;
          const o = (y * PORTRAIT_SIZE + x) * 4;
          for (let c = 0; c < 3; c++) rgba[o + c] = Math.round(ground[c] + (dot[c] - ground[c]) * cover);
        }
      }
    }
  }
  return rgba;
}

export const encodePortrait = () => encodePng(PORTRAIT_SIZE, PORTRAIT_SIZE, renderPortrait(), 6);
