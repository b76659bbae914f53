// The TARGET source: VAZAZ's shared image reconstructed as a relief, drawn as a solid
// surface on a base slab, as a wire grid, or as a cloud of point returns.
import { gridDims, reliefField } from './relief-grid.js';

/** Samples any drawable (or ImageData-like {width, height, data}) down to cols × rows RGBA. */
export function sampleImage(image, cols, rows) {
  const canvas = document.createElement('canvas');
  canvas.width = cols;
  canvas.height = rows;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  ctx.imageSmoothingEnabled = true;
  ctx.imageSmoothingQuality = 'high';
  let source = image;
  if (image && image.data && !(image instanceof HTMLCanvasElement)) {
    const full = document.createElement('canvas');
    full.width = image.width;
    full.height = image.height;
    full.getContext('2d').putImageData(image instanceof ImageData ? image : new ImageData(new Uint8ClampedArray(image.data), image.width, image.height), 0, 0);
    source = full;
  }
  ctx.drawImage(source, 0, 0, cols, rows);
  return ctx.getImageData(0, 0, cols, rows).data;
}

export function imageSize(image) {
  return { width: image.naturalWidth || image.videoWidth || image.width, height: image.naturalHeight || image.videoHeight || image.height };
}

/**
 * @param {*} image the shared image
 * @param {{tgGrid: number, tgRelief: number, tgFloor: number, tgStyle: string, depth: number}} s
 * @param {string} [name='IMAGE'] what the user knows the image by
 * @returns {{object: THREE.Object3D, cols: number, rows: number, returns: number, status: string}}
 *   `status`: the line for `tgStatus`, naming the image
 */
export function buildRelief(image, s, name = 'IMAGE') {
  const built = buildReliefObject(image, s);
  built.status = `${name.toUpperCase()} — ${built.cols}×${built.rows} GRID · ${built.returns.toLocaleString('en-US')} RETURNS`;
  return built;
}

function buildReliefObject(image, s) {
  const { width, height } = imageSize(image);
  const { cols, rows } = gridDims(width, height, s.tgGrid);
  const field = reliefField(sampleImage(image, cols, rows), { cols, rows, relief: s.tgRelief, floor: s.tgFloor });
  const x0 = -(cols - 1) / 2, y0 = (rows - 1) / 2;
  const at = (i) => [x0 + (i % cols), y0 - Math.floor(i / cols), field.heights[i]];
  const group = new THREE.Group();
  let returns = 0;
  for (let i = 0; i < field.kept.length; i++) returns += field.kept[i];

  if (s.tgStyle === 'points') {
    const pos = [], col = [];
    for (let i = 0; i < field.kept.length; i++) {
      if (!field.kept[i]) continue;
      pos.push(...at(i));
      col.push(field.colours[i * 3], field.colours[i * 3 + 1], field.colours[i * 3 + 2]);
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.Float32BufferAttribute(pos, 3));
    g.setAttribute('color', new THREE.Float32BufferAttribute(col, 3));
    group.add(new THREE.Points(g));
    return { object: group, cols, rows, returns };
  }

  const pos = new Float32Array(cols * rows * 3);
  const col = new Float32Array(cols * rows * 3);
  for (let i = 0; i < cols * rows; i++) {
    pos.set(at(i), i * 3);
    col.set(field.colours.subarray(i * 3, i * 3 + 3), i * 3);
  }
  if (s.tgStyle === 'wire') {
    const index = [];
    for (let y = 0; y < rows; y++) {
      for (let x = 0; x < cols; x++) {
        const i = y * cols + x;
        if (x + 1 < cols) index.push(i, i + 1);
        if (y + 1 < rows) index.push(i, i + cols);
      }
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(pos, 3));
    g.setAttribute('color', new THREE.BufferAttribute(col, 3));
    g.setIndex(index);
    group.add(new THREE.LineSegments(g));
    return { object: group, cols, rows, returns };
  }

  const index = [];
  for (let y = 0; y + 1 < rows; y++) {
    for (let x = 0; x + 1 < cols; x++) {
      const i = y * cols + x;
      index.push(i, i + cols, i + 1, i + 1, i + cols, i + cols + 1);
    }
  }
  const surface = new THREE.BufferGeometry();
  surface.setAttribute('position', new THREE.BufferAttribute(pos, 3));
  surface.setAttribute('color', new THREE.BufferAttribute(col, 3));
  surface.setIndex(index);
  surface.computeVertexNormals();
  group.add(new THREE.Mesh(surface));
  // DEPTH sets the slab under the surface: from a thin plate to a thick block.
  const thickness = (s.depth / 60) * 0.12 * Math.max(cols, rows);
  const slab = new THREE.BoxGeometry(cols - 1, rows - 1, thickness);
  const slabColour = new Float32Array(slab.attributes.position.count * 3).fill(0.5);
  slab.setAttribute('color', new THREE.BufferAttribute(slabColour, 3));
  const slabMesh = new THREE.Mesh(slab);
  slabMesh.position.z = -thickness / 2 - 0.001;
  group.add(slabMesh);
  return { object: group, cols, rows, returns };
}
