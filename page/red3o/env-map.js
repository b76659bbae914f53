// A small studio environment painted on six canvases: a bright ceiling, a dark floor and
// vertical light panels on the walls. Metal and glass need something to reflect, and the
// page has no network and carries no image for it.
const SIZE = 64;

function face(paint) {
  const c = document.createElement('canvas');
  c.width = c.height = SIZE;
  paint(c.getContext('2d'));
  return c;
}

function wall(ctx, panels) {
  const g = ctx.createLinearGradient(0, 0, 0, SIZE);
  g.addColorStop(0, '#8a8f9c');
  g.addColorStop(0.48, '#3a3d46');
  g.addColorStop(0.52, '#121317');
  g.addColorStop(1, '#050506');
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, SIZE, SIZE);
  ctx.fillStyle = '#ffffff';
  for (const [x, w] of panels) ctx.fillRect(x, 8, w, 26);
}

let cached = null;

/** @returns {THREE.CubeTexture} one shared texture; callers must not dispose it */
export function studioEnvironment() {
  if (cached) return cached;
  const ceiling = (ctx) => {
    const g = ctx.createRadialGradient(SIZE / 2, SIZE / 2, 4, SIZE / 2, SIZE / 2, SIZE * 0.7);
    g.addColorStop(0, '#ffffff');
    g.addColorStop(1, '#9ca1ad');
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, SIZE, SIZE);
  };
  const floor = (ctx) => { ctx.fillStyle = '#040405'; ctx.fillRect(0, 0, SIZE, SIZE); };
  // Order: +x, −x, +y, −y, +z, −z.
  cached = new THREE.CubeTexture([
    face((c) => wall(c, [[10, 10], [44, 4]])),
    face((c) => wall(c, [[26, 12]])),
    face(ceiling),
    face(floor),
    face((c) => wall(c, [[6, 5], [40, 14]])),
    face((c) => wall(c, [[20, 6], [50, 6]])),
  ]);
  cached.needsUpdate = true;
  return cached;
}
