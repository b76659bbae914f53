// The maker's logo: an iridescent disc turning over on black, as a looping GIF89a.
// Pixels are rendered straight to palette indices: each index stands for one posterised
// band (hue × sheen strength, rim shade, hub grey), and each frame's colour table lights
// those bands for its own turn angle. Wide flat bands keep LZW runs long, so the file stays small.
import gifenc from 'gifenc';
import { clamp, mix, hexToRgb } from './shape-math.mjs';
import { drawCredit, GLYPH_HEIGHT } from './credit-mark.mjs';

const { GIFEncoder } = gifenc;

export const LOGO_SIZE = 540;
export const LOGO_FRAMES = 37;
export const LOGO_FRAME_MS = 30;
/** The sidebar crops the animation to the circle inscribed in the square. */
export const LOGO_CROP_RADIUS = LOGO_SIZE / 2;

const CENTRE = LOGO_SIZE / 2;
const DISC_RADIUS = 246;
const MIN_HALF_WIDTH = 2.5; // edge-on, the disc still shows as a thin line
const EDGE_SUBSAMPLES = 4; // per axis, only for pixels on the silhouette

const HUE_BINS = 12;
const SHEEN_BINS = 6;
const RIM_BINS = 16;
const HUB_BINS = 16;

const INDEX_BLACK = 0;
const INDEX_SHEEN = 1;
const INDEX_RIM = INDEX_SHEEN + HUE_BINS * SHEEN_BINS;
const INDEX_HUB = INDEX_RIM + RIM_BINS;
const INDEX_CREDIT = INDEX_HUB + HUB_BINS;
const TABLE_SIZE = 256;

// Radii as fractions of the disc radius.
const HOLE = 0.075;
const CLEAR_RING = 0.17;
const STACK_RING = 0.19;
const MIRROR_BAND = 0.31;
const RIM = 0.955;

const SHEEN_STOPS = ['#2a54ff', '#8b3dff', '#ff8a22', '#3fdc6a'].map(hexToRgb);
const DISC_BASE = hexToRgb('#0b1236');
const RIM_BLUE = hexToRgb('#2f6bff');
const CREDIT_GREY = hexToRgb('#8e959e');

const CREDIT_LEFT = 8;
const CREDIT_TOP = LOGO_SIZE - 8 - GLYPH_HEIGHT;

function sheenColour(hue) {
  const pos = (((hue % 1) + 1) % 1) * SHEEN_STOPS.length;
  const i = Math.floor(pos);
  const a = SHEEN_STOPS[i];
  const b = SHEEN_STOPS[(i + 1) % SHEEN_STOPS.length];
  const t = pos - i;
  return [0, 1, 2].map((c) => mix(a[c], b[c], t));
}

const toByte = (v) => Math.round(clamp(v, 0, 255));

/** The turn of frame k: a full revolution over the loop, so frame 37 flows back into frame 1. */
export function frameAngle(k) {
  return (2 * Math.PI * k) / LOGO_FRAMES;
}

/** Colour table for one frame: the same bands, lit for how squarely the disc faces the viewer. */
function frameTable(k) {
  const facing = Math.abs(Math.cos(frameAngle(k)));
  const light = 0.45 + 0.55 * Math.pow(facing, 0.6);
  const flash = Math.pow(facing, 24) * 0.35; // brief glare when face-on
  const table = Array.from({ length: TABLE_SIZE }, () => [0, 0, 0]);
  for (let h = 0; h < HUE_BINS; h++) {
    const hueColour = sheenColour((h + 0.5) / HUE_BINS);
    for (let s = 0; s < SHEEN_BINS; s++) {
      const strength = (s + 0.5) / SHEEN_BINS;
      table[INDEX_SHEEN + h * SHEEN_BINS + s] = [0, 1, 2].map((c) =>
        toByte((mix(DISC_BASE[c], hueColour[c], strength) * light) + 255 * flash * strength),
      );
    }
  }
  for (let i = 0; i < RIM_BINS; i++) {
    const shade = (i + 1) / RIM_BINS;
    table[INDEX_RIM + i] = RIM_BLUE.map((c) => toByte(c * shade * (0.6 + 0.4 * light)));
  }
  for (let i = 0; i < HUB_BINS; i++) {
    const grey = (i + 0.5) / HUB_BINS;
    table[INDEX_HUB + i] = [toByte(grey * 200 * light), toByte(grey * 210 * light), toByte(grey * 235 * light)];
  }
  table[INDEX_CREDIT] = CREDIT_GREY.slice();
  return table;
}

/** Palette index of a point on the disc face, given its polar position and the sheen's angle. */
function faceIndex(r, phi, sheenAngle) {
  if (r < HOLE) return INDEX_BLACK;
  if (r < CLEAR_RING) return INDEX_HUB + 3; // clear plastic: one flat smoky grey
  // Opposite sides of the disc diffract alike, so the sheen repeats every half turn.
  let delta = (phi - sheenAngle) % Math.PI;
  if (delta > Math.PI / 2) delta -= Math.PI;
  if (delta < -Math.PI / 2) delta += Math.PI;
  const spoke = Math.exp(-((delta / 0.6) ** 2));
  if (r < STACK_RING) return INDEX_HUB + HUB_BINS - 2;
  if (r < MIRROR_BAND) {
    const grey = 0.4 + (0.5 * Math.round(spoke * 3)) / 3; // few steps: every step costs LZW codes
    return INDEX_HUB + Math.min(HUB_BINS - 1, Math.floor(grey * HUB_BINS));
  }
  if (r >= RIM) return INDEX_RIM + RIM_BINS - 1;
  const strength = clamp(0.22 + 0.78 * spoke);
  const hue = 0.5 * r + 0.45 * (delta / (Math.PI / 2)) + sheenAngle / (2 * Math.PI);
  const hueBin = ((Math.floor(hue * HUE_BINS) % HUE_BINS) + HUE_BINS) % HUE_BINS;
  const sheenBin = Math.min(SHEEN_BINS - 1, Math.floor(strength * SHEEN_BINS));
  return INDEX_SHEEN + hueBin * SHEEN_BINS + sheenBin;
}

/** Renders frame k as palette indices (row-major, LOGO_SIZE²). */
export function renderLogoFrame(k) {
  const angle = frameAngle(k);
  const halfWidth = Math.max(DISC_RADIUS * Math.abs(Math.cos(angle)), MIN_HALF_WIDTH);
  const squash = DISC_RADIUS / halfWidth; // screen x → disc x
  const sheenAngle = angle * 2 + Math.PI / 5;
  const index = new Uint8Array(LOGO_SIZE * LOGO_SIZE);

  const insideAt = (sx, sy) => {
    const u = (sx - CENTRE) * squash;
    const v = sy - CENTRE;
    return u * u + v * v <= DISC_RADIUS * DISC_RADIUS;
  };

  for (let y = 0; y < LOGO_SIZE; y++) {
    const v = y + 0.5 - CENTRE;
    if (Math.abs(v) > DISC_RADIUS + 1) continue;
    for (let x = 0; x < LOGO_SIZE; x++) {
      const dx = x + 0.5 - CENTRE;
      if (Math.abs(dx) > halfWidth + 1) continue;
      const u = dx * squash;
      const r = Math.hypot(u, v) / DISC_RADIUS;
      // Distance to the silhouette in screen pixels, roughly: the ellipse's gradient scales by squash in x.
      const gradient = Math.hypot((u / DISC_RADIUS) * squash, v / DISC_RADIUS) || 1;
      const edgeDistance = ((r - 1) * DISC_RADIUS) / gradient;
      let i;
      if (edgeDistance < -1.5) {
        i = faceIndex(r, Math.atan2(v, u), sheenAngle);
      } else if (edgeDistance > 1.5) {
        continue;
      } else {
        let hits = 0;
        for (let sy = 0; sy < EDGE_SUBSAMPLES; sy++) {
          for (let sx = 0; sx < EDGE_SUBSAMPLES; sx++) {
            if (insideAt(x + (sx + 0.5) / EDGE_SUBSAMPLES, y + (sy + 0.5) / EDGE_SUBSAMPLES)) hits++;
          }
        }
        const cover = hits / (EDGE_SUBSAMPLES * EDGE_SUBSAMPLES);
        i = cover === 0 ? INDEX_BLACK : INDEX_RIM + Math.max(0, Math.ceil(cover * RIM_BINS) - 1);
      }
      index[y * LOGO_SIZE + x] = i;
    }
  }
  drawCredit((x, y) => {
    index[y * LOGO_SIZE + x] = INDEX_CREDIT;
  }, CREDIT_LEFT, CREDIT_TOP);
  return { index, palette: frameTable(k) };
}

/** Every pixel of the credit mark, so checks can confirm it stays outside the round crop. */
export function creditPixels() {
  const pixels = [];
  drawCredit((x, y) => pixels.push([x, y]), CREDIT_LEFT, CREDIT_TOP);
  return pixels;
}

export function encodeLogoGif() {
  const gif = GIFEncoder();
  for (let k = 0; k < LOGO_FRAMES; k++) {
    const { index, palette } = renderLogoFrame(k);
    // Frame 1 carries its table as the global one, the others as local ones (the encoder's rule).
    gif.writeFrame(index, LOGO_SIZE, LOGO_SIZE, { palette, delay: LOGO_FRAME_MS, repeat: 0, dispose: 1 });
  }
  gif.finish();
  return gif.bytes();
}
