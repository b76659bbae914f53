// HELM-11: a closed-face helmet. A thick shell over the head, down to a flared neck guard at
// the back and cheek guards at the front; a T-shaped visor (a horizontal eye slit over a
// vertical mouth gap) cut through it; a raised brow band all round; and a crest fin from the
// brow over the crown to the nape. Y is up, the face looks along +Z, units are head radii.
const DEG = Math.PI / 180;
const NA = 72;            // cells around (5° each)
const NP = 40;            // cells from crown to the lowest edge
const POL_MAX = 125 * DEG;
const DP = POL_MAX / NP;
const DA = (2 * Math.PI) / NA;
const RX = 1.0, RY = 1.12, RZ = 1.12;
const THICK = 0.93;        // inner surface radius factor
const EYE_ROWS = [26, 27, 28];      // 81°–91° from the crown
const EYE_HALF_WIDTH = 60 * DEG;
const MOUTH_HALF_WIDTH = 10 * DEG;
const BROW_ROWS = new Set([23, 24]); // vertex rows lifted into the brow band

const smooth = (a, b, x) => { const t = Math.min(1, Math.max(0, (x - a) / (b - a))); return t * t * (3 - 2 * t); };
const signedAz = (a) => (a > Math.PI ? a - 2 * Math.PI : a);

/** Lowest polar angle of the shell at an azimuth: cheeks at the front, deepest at the nape. */
function bottomAt(az) {
  const back = (1 - Math.cos(az)) / 2;
  return (111 + 14 * back ** 1.5) * DEG;
}

function radiusFactor(az, pol, ip) {
  const back = (1 - Math.cos(az)) / 2;
  const front = 1 - back;
  let m = 1;
  m *= 1 + 0.14 * smooth(100 * DEG, 125 * DEG, pol) * back ** 2; // neck guard flares out
  m *= 1 - 0.12 * smooth(92 * DEG, 118 * DEG, pol) * front ** 2; // cheek guards close in
  if (ip !== undefined && BROW_ROWS.has(ip)) m += 0.045;
  return m;
}

function surfacePoint(az, pol, k, ip) {
  const m = radiusFactor(az, pol, ip) * k;
  return [m * RX * Math.sin(pol) * Math.sin(az), m * RY * Math.cos(pol), m * RZ * Math.sin(pol) * Math.cos(az)];
}

function isOpening(az, pol, ip) {
  const a = Math.abs(signedAz(az));
  if (EYE_ROWS.includes(ip)) return a < EYE_HALF_WIDTH;
  if (ip > EYE_ROWS[EYE_ROWS.length - 1]) return a < MOUTH_HALF_WIDTH;
  return false;
}

function keptCell(ia, ip) {
  if (ip < 0) return true; // across the crown
  if (ip >= NP) return false;
  const az = (((ia % NA) + NA) % NA + 0.5) * DA;
  const pol = (ip + 0.5) * DP;
  return pol < bottomAt(az) && !isOpening(az, pol, ip);
}

const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const norm = (a) => { const l = Math.hypot(...a) || 1; return [a[0] / l, a[1] / l, a[2] / l]; };

class MeshBuilder {
  constructor() { this.points = []; this.polygons = []; this.smoothGroups = []; }
  vertex(p) { this.points.push(p); return this.points.length - 1; }
  /** Adds a polygon, wound so its normal points along `facing`; `smooth` shares normals. */
  polygon(indices, facing, smooth = true) {
    const [a, b, c] = indices.map((i) => this.points[i]);
    let n = cross(sub(b, a), sub(c, a));
    if (Math.hypot(...n) < 1e-12 && indices.length > 3) n = cross(sub(c, a), sub(this.points[indices[3]], a));
    const poly = dot(n, facing) < 0 ? [...indices].reverse() : indices;
    this.polygons.push(poly);
    this.smoothGroups.push(smooth);
  }
  normals() {
    const acc = this.points.map(() => [0, 0, 0]);
    const faceNormals = this.polygons.map((poly) => {
      let n = [0, 0, 0];
      for (let k = 1; k + 1 < poly.length; k++) {
        const c = cross(sub(this.points[poly[k]], this.points[poly[0]]), sub(this.points[poly[k + 1]], this.points[poly[0]]));
        n = [n[0] + c[0], n[1] + c[1], n[2] + c[2]];
      }
      return n;
    });
    this.polygons.forEach((poly, f) => {
      if (!this.smoothGroups[f]) return;
      for (const v of poly) for (let k = 0; k < 3; k++) acc[v][k] += faceNormals[f][k];
    });
    const out = [];
    this.polygons.forEach((poly, f) => {
      for (const v of poly) out.push(...norm(this.smoothGroups[f] ? acc[v] : faceNormals[f]));
    });
    return out;
  }
}

function buildShell(mb) {
  const outer = [], inner = [];
  for (let ip = 0; ip <= NP; ip++) {
    outer.push([]); inner.push([]);
    for (let ia = 0; ia < NA; ia++) {
      if (ip === 0 && ia > 0) { outer[0].push(outer[0][0]); inner[0].push(inner[0][0]); continue; }
      const az = ia * DA, pol = ip * DP;
      outer[ip].push(mb.vertex(surfacePoint(az, pol, 1, ip)));
      inner[ip].push(mb.vertex(surfacePoint(az, pol, THICK)));
    }
  }
  const centre = (ia, ip) => surfacePoint((ia + 0.5) * DA, (ip + 0.5) * DP, 1);
  for (let ip = 0; ip < NP; ip++) {
    for (let ia = 0; ia < NA; ia++) {
      if (!keptCell(ia, ip)) continue;
      const ib = (ia + 1) % NA;
      const o = [outer[ip][ia], outer[ip + 1][ia], outer[ip + 1][ib], outer[ip][ib]];
      const n = [inner[ip][ia], inner[ip + 1][ia], inner[ip + 1][ib], inner[ip][ib]];
      const out = centre(ia, ip);
      const trim = (q) => (ip === 0 ? [q[0], q[1], q[2]] : q);
      mb.polygon(trim(o), out);
      mb.polygon(trim(n), out.map((x) => -x));
      // Rims where the shell ends: a wall from the outer to the inner surface.
      const edges = [
        [ia, ip + 1, [o[1], o[2], n[2], n[1]]],
        [ia, ip - 1, ip === 0 ? null : [o[0], o[3], n[3], n[0]]],
        [ia - 1, ip, [o[0], o[1], n[1], n[0]]],
        [ia + 1, ip, [o[3], o[2], n[2], n[3]]],
      ];
      for (const [ja, jp, quad] of edges) {
        if (!quad || keptCell(ja, jp)) continue;
        const facing = sub(centre(ja, jp), out);
        mb.polygon(quad.map((v) => mb.vertex(mb.points[v])), facing, false);
      }
    }
  }
}

/** The crest: a fin standing on the shell's midline from the brow to the nape. */
function buildCrest(mb) {
  const S0 = -104 * DEG, S1 = 32 * DEG, N = 48, HALF = 0.05, HEIGHT = 0.2;
  const ring = [];
  for (let k = 0; k <= N; k++) {
    const t = k / N;
    const s = S0 + (S1 - S0) * t;
    const h = HEIGHT * Math.sin(Math.PI * t) ** 0.6 * (0.75 + 0.25 * t);
    const dir = [0, RY * Math.cos(s), RZ * Math.sin(s)];
    const base = dir.map((x) => x * 0.97);
    const top = dir.map((x) => x * (1 + h + 0.02));
    ring.push([
      mb.vertex([-HALF, base[1], base[2]]), mb.vertex([HALF, base[1], base[2]]),
      mb.vertex([HALF, top[1], top[2]]), mb.vertex([-HALF, top[1], top[2]]),
      dir,
    ]);
  }
  for (let k = 0; k < N; k++) {
    const [a0, a1, a2, a3, d] = ring[k];
    const [b0, b1, b2, b3] = ring[k + 1];
    mb.polygon([a1, b1, b2, a2], [1, 0, 0], false);
    mb.polygon([a0, b0, b3, a3], [-1, 0, 0], false);
    mb.polygon([a3, b3, b2, a2], d, false);
  }
  const first = ring[0], last = ring[N];
  const tangent = (r0, r1) => sub(mb.points[r1[2]], mb.points[r0[2]]);
  mb.polygon([first[0], first[1], first[2], first[3]], tangent(ring[1], ring[0]), false);
  mb.polygon([last[0], last[1], last[2], last[3]], tangent(ring[N - 1], ring[N]), false);
}

/** @returns {{positions: number[], polygons: number[][], normals: number[]}} */
export function buildHelmetMesh() {
  const mb = new MeshBuilder();
  buildShell(mb);
  buildCrest(mb);
  // Values on a 1/4096 grid keep the doubles' low mantissa bits zero, which zlib packs well.
  const q = (x) => Math.round(x * 4096) / 4096;
  return { positions: mb.points.flat().map(q), polygons: mb.polygons, normals: mb.normals().map(q) };
}
