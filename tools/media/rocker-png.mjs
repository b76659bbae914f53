// Photographs of the panel's rocker switch, face-on, off and on. The switch is drawn upright
// (the sidebar turns it a quarter turn): a bar printed at the top end, a ring at the bottom.
// Off, the paddle is dark with only the thin indicator strip at its upper end glowing red;
// on, light comes through the whole paddle, diffused by a honeycomb lens.
import { clamp, mix, smoothstep, roundedRectDistance, hexToRgb } from './shape-math.mjs';
import { rasterise } from './raster.mjs';
import { encodePng } from './png-file.mjs';

export const ROCKER_OFF = { width: 85, height: 191, colorType: 2 };
export const ROCKER_ON = { width: 83, height: 190, colorType: 6 };

const PANEL = hexToRgb('#0e0e10');
const BEZEL = hexToRgb('#2b2b30');
const PADDLE_OFF = hexToRgb('#1d1d21');
const PRINT_LIGHT = hexToRgb('#cfd0d4');
const PRINT_DARK = hexToRgb('#4a0d05');
const INDICATOR = hexToRgb('#e0200f');
const LIT_CORE = hexToRgb('#ff6a1e');
const LIT_EDGE = hexToRgb('#b8210b');

const SQRT3 = Math.sqrt(3);

/** 0 at a honeycomb cell's centre, 1 on its wall (pointy-top cells of circumradius size). */
function honeycombEdge(x, y, size) {
  const q = ((SQRT3 / 3) * x - y / 3) / size;
  const r = ((2 / 3) * y) / size;
  // Cube rounding to the nearest cell.
  let rx = Math.round(q);
  let rz = Math.round(r);
  const ry = Math.round(-q - r);
  const dx = Math.abs(rx - q);
  const dy = Math.abs(ry - (-q - r));
  const dz = Math.abs(rz - r);
  if (dx > dy && dx > dz) rx = -ry - rz;
  else if (dy <= dz) rz = -rx - ry;
  const cx = size * SQRT3 * (rx + rz / 2);
  const cy = size * 1.5 * rz;
  const lx = Math.abs(x - cx);
  const ly = Math.abs(y - cy);
  return Math.max(lx, (lx + SQRT3 * ly) / 2) / ((size * SQRT3) / 2);
}

const blend = (base, over, t) => [mix(base[0], over[0], t), mix(base[1], over[1], t), mix(base[2], over[2], t)];
const scale = (c, k) => [c[0] * k, c[1] * k, c[2] * k];

function rockerShader(width, height, lit) {
  const cx = width / 2;
  const cy = height / 2;
  const bezel = { hw: width / 2 - 2, hh: height / 2 - 2, r: 11 };
  const opening = { hw: bezel.hw - 7, hh: bezel.hh - 8, r: 6 };
  const paddle = { hw: opening.hw - 2.2, hh: opening.hh - 2.2, r: 4 };
  const paddleTop = cy - paddle.hh;
  const paddleSpan = paddle.hh * 2;
  const barY = paddleTop + paddleSpan * 0.24;
  const ringY = paddleTop + paddleSpan * 0.76;
  const ringRadius = paddle.hw * 0.36;

  return (x, y) => {
    const dBezel = roundedRectDistance(x, y, cx, cy, bezel.hw, bezel.hh, bezel.r);
    const dOpening = roundedRectDistance(x, y, cx, cy, opening.hw, opening.hh, opening.r);
    const dPaddle = roundedRectDistance(x, y, cx, cy, paddle.hw, paddle.hh, paddle.r);
    const v = (y - cy) / (height / 2); // -1 top … 1 bottom
    const h = (x - cx) / (width / 2);

    if (dBezel > 0) {
      // Panel around the housing, with the housing's soft shadow falling down and right.
      const shadow = 1 - 0.6 * Math.exp(-Math.max(0, dBezel - 0.5) / 2.5) * (0.6 + 0.4 * clamp(v + h));
      return scale(PANEL, shadow * (1.05 - 0.1 * v));
    }
    if (dOpening > 0) {
      // Housing: moulded plastic lit from above; a rolled edge catches a highlight on top.
      const depth = -dBezel; // 0 at the outer edge
      const roll = Math.exp(-depth / 1.6);
      const top = clamp(-v * 1.2);
      let c = scale(BEZEL, 0.85 + 0.25 * (1 - v) / 2);
      c = blend(c, [120, 122, 130], roll * (0.15 + 0.55 * top));
      c = blend(c, [8, 8, 9], Math.exp(-dOpening / 1.2) * 0.85); // the lip falling into the opening
      if (lit) c = blend(c, LIT_CORE, 0.22 * Math.exp(-dOpening / 2.2));
      return c;
    }
    if (dPaddle > 0) {
      // The gap between paddle and housing.
      return lit ? blend([10, 4, 3], LIT_EDGE, 0.35) : [6, 6, 7];
    }

    const inside = -dPaddle;
    const t = (y - paddleTop) / paddleSpan; // 0 top … 1 bottom of the paddle
    const edgeShade = smoothstep(0, 3.5, inside);
    const barMask = 1 - smoothstep(-0.5, 0.5, roundedRectDistance(x, y, cx, barY, 1.6, paddle.hh * 0.13, 0.8));
    const ringDistance = Math.abs(Math.hypot(x - cx, y - ringY) - ringRadius) - 1.3;
    const ringMask = 1 - smoothstep(-0.5, 0.5, ringDistance);
    const print = Math.max(barMask, ringMask);

    if (!lit) {
      // Rocked to OFF: the lower half is pressed in, so the upper half faces the light.
      const curve = t < 0.5 ? 0.95 + 0.35 * Math.sin(t * Math.PI * 2) : 0.75 + 0.2 * (t - 0.5);
      let c = scale(PADDLE_OFF, curve * (0.55 + 0.45 * edgeShade));
      c = blend(c, [70, 72, 80], Math.exp(-(((t - 0.2) / 0.05) ** 2)) * 0.35); // specular band
      c = blend(c, PRINT_LIGHT, print * 0.85);
      // The indicator window: a thin red-lit strip across the upper end, with a little bloom.
      const stripDistance = Math.abs(y - (paddleTop + 4.2)) - 1.4;
      const strip = (1 - smoothstep(-0.6, 0.6, stripDistance)) * smoothstep(0.5, 3, inside);
      const bloom = Math.exp(-Math.max(0, stripDistance) / 2.2) * 0.45;
      c = blend(c, INDICATOR, clamp(strip + bloom * (1 - strip)));
      return c;
    }

    // Rocked to ON: lit from behind, brightest in the middle, diffused by the honeycomb lens.
    const glow = Math.exp(-((h / 0.75) ** 2) - ((v / 1.05) ** 2));
    let c = blend(LIT_EDGE, LIT_CORE, glow);
    const cell = honeycombEdge(x - cx, y - cy, 3.1);
    c = scale(c, 0.78 + 0.3 * (1 - cell * cell) - 0.12 * smoothstep(0.86, 1, cell));
    c = blend(c, [255, 214, 150], Math.exp(-(((t - 0.18) / 0.06) ** 2)) * 0.25 * glow); // hot spot where the lens bulges
    c = scale(c, 0.6 + 0.4 * edgeShade);
    c = blend(c, PRINT_DARK, print * 0.8);
    return c;
  };
}

function renderRocker({ width, height, colorType }, lit, seed) {
  const rgba = rasterise(width, height, rockerShader(width, height, lit), { samples: 4, grain: 2.2, seed });
  return encodePng(width, height, rgba, colorType);
}

export const encodeRockerOff = () => renderRocker(ROCKER_OFF, false, 0x0ff);
export const encodeRockerOn = () => renderRocker(ROCKER_ON, true, 0x0a1);
