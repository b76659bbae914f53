// Wraps one mesh in the nodes an FBX scene needs: header, global settings, one Geometry,
// one Model and one Phong Material, connected to the scene root.
import { node, P, encodeFbx } from './fbx-binary.mjs';

const GEOMETRY_ID = 100001;
const MODEL_ID = 100002;
const MATERIAL_ID = 100003;

function prop70(name, type, label, flags, ...values) {
  return node('P', [P.S(name), P.S(type), P.S(label), P.S(flags), ...values]);
}

/**
 * @param {{name: string, positions: number[], polygons: number[][], normals: number[], colour: number[], creator: string}} mesh
 *   positions: x, y, z per vertex; polygons: vertex index lists; normals: x, y, z per
 *   polygon vertex in polygon order; colour: diffuse [r, g, b] 0–1
 * @param {number} [version=7400]
 */
export function meshToFbx(mesh, version = 7400) {
  const polygonIndex = [];
  for (const poly of mesh.polygons) poly.forEach((v, k) => polygonIndex.push(k === poly.length - 1 ? -v - 1 : v));
  const header = node('FBXHeaderExtension', [], [
    node('FBXHeaderVersion', [P.I(1003)]),
    node('FBXVersion', [P.I(version)]),
    node('Creator', [P.S(mesh.creator)]),
  ]);
  const globals = node('GlobalSettings', [], [
    node('Version', [P.I(1000)]),
    node('Properties70', [], [
      prop70('UpAxis', 'int', 'Integer', '', P.I(1)),
      prop70('UpAxisSign', 'int', 'Integer', '', P.I(1)),
      prop70('FrontAxis', 'int', 'Integer', '', P.I(2)),
      prop70('FrontAxisSign', 'int', 'Integer', '', P.I(1)),
      prop70('UnitScaleFactor', 'double', 'Number', '', P.D(1)),
    ]),
  ]);
  const geometry = node('Geometry', [P.L(GEOMETRY_ID), P.S(`${mesh.name}\0\x01Geometry`), P.S('Mesh')], [
    node('GeometryVersion', [P.I(124)]),
    node('Vertices', [P.d(mesh.positions)]),
    node('PolygonVertexIndex', [P.i(polygonIndex)]),
    node('LayerElementNormal', [P.I(0)], [
      node('Version', [P.I(101)]),
      node('Name', [P.S('')]),
      node('MappingInformationType', [P.S('ByPolygonVertex')]),
      node('ReferenceInformationType', [P.S('Direct')]),
      node('Normals', [P.d(mesh.normals)]),
    ]),
    node('LayerElementMaterial', [P.I(0)], [
      node('Version', [P.I(101)]),
      node('Name', [P.S('')]),
      node('MappingInformationType', [P.S('AllSame')]),
      node('ReferenceInformationType', [P.S('IndexToDirect')]),
      node('Materials', [P.i([0])]),
    ]),
    node('Layer', [P.I(0)], [
      node('Version', [P.I(100)]),
      node('LayerElement', [], [node('Type', [P.S('LayerElementNormal')]), node('TypedIndex', [P.I(0)])]),
      node('LayerElement', [], [node('Type', [P.S('LayerElementMaterial')]), node('TypedIndex', [P.I(0)])]),
    ]),
  ]);
  const model = node('Model', [P.L(MODEL_ID), P.S(`${mesh.name}\0\x01Model`), P.S('Mesh')], [
    node('Version', [P.I(232)]),
    node('Properties70', [], [
      prop70('Lcl Translation', 'Lcl Translation', '', 'A', P.D(0), P.D(0), P.D(0)),
      prop70('Lcl Rotation', 'Lcl Rotation', '', 'A', P.D(0), P.D(0), P.D(0)),
      prop70('Lcl Scaling', 'Lcl Scaling', '', 'A', P.D(1), P.D(1), P.D(1)),
    ]),
    node('Shading', [P.C(true)]),
    node('Culling', [P.S('CullingOff')]),
  ]);
  const [r, g, b] = mesh.colour;
  const material = node('Material', [P.L(MATERIAL_ID), P.S(`${mesh.name} Steel\0\x01Material`), P.S('')], [
    node('Version', [P.I(102)]),
    node('ShadingModel', [P.S('phong')]),
    node('MultiLayer', [P.I(0)]),
    node('Properties70', [], [
      prop70('DiffuseColor', 'Color', '', 'A', P.D(r), P.D(g), P.D(b)),
      prop70('SpecularColor', 'Color', '', 'A', P.D(0.9), P.D(0.9), P.D(0.9)),
      prop70('Shininess', 'double', 'Number', '', P.D(48)),
    ]),
  ]);
  const objects = node('Objects', [], [geometry, model, material]);
  const connections = node('Connections', [], [
    node('C', [P.S('OO'), P.L(MODEL_ID), P.L(0)]),
    node('C', [P.S('OO'), P.L(GEOMETRY_ID), P.L(MODEL_ID)]),
    node('C', [P.S('OO'), P.L(MATERIAL_ID), P.L(MODEL_ID)]),
  ]);
  return encodeFbx([header, globals, objects, connections], version);
}
