// The five MATERIAL choices as five distinct shading models:
//   matte   — diffuse only, no highlight: Phong with a black specular term, which lights the
//             same as Lambert but per pixel, and (unlike this three revision's Lambert) takes
//             flatShading;
//   metal   — physically based, fully metallic, reflecting the studio environment;
//   glass   — see-through Phong with a hard highlight and a reflection of the studio;
//   plastic — Phong with a white, fairly sharp highlight;
//   neon    — unlit: a glowing tube, brightest where the surface turns away from the eye.
// FLAT-SHADE switches every model to face normals, so facets read as hard planes.
import { studioEnvironment } from './env-map.js';

export const MATERIAL_KINDS = Object.freeze(['matte', 'metal', 'glass', 'plastic', 'neon']);

const NEON_VERTEX = `
varying vec3 vViewPosition;
varying vec3 vNormal;
#ifdef USE_COLOR
varying vec3 vColor;
#endif
void main() {
  vec4 mv = modelViewMatrix * vec4(position, 1.0);
  vViewPosition = -mv.xyz;
  vNormal = normalize(normalMatrix * normal);
  #ifdef USE_COLOR
  vColor = color;
  #endif
  gl_Position = projectionMatrix * mv;
}`;

const NEON_FRAGMENT = `
uniform vec3 diffuse;
uniform float flatShade;
varying vec3 vViewPosition;
varying vec3 vNormal;
#ifdef USE_COLOR
varying vec3 vColor;
#endif
void main() {
  vec3 n = normalize(vNormal);
  if (flatShade > 0.5) n = normalize(cross(dFdx(vViewPosition), dFdy(vViewPosition)));
  vec3 v = normalize(vViewPosition);
  float facing = abs(dot(n, v));
  float rim = pow(1.0 - facing, 2.0);
  vec3 base = diffuse;
  #ifdef USE_COLOR
  base *= vColor;
  #endif
  // A dim core and a hot rim that runs towards white, as a gas tube looks.
  vec3 col = base * (0.7 + 1.2 * rim) + vec3(rim * rim * 0.55);
  gl_FragColor = vec4(col, 1.0);
}`;

function neonMaterial(color, flat, vertexColors) {
  return new THREE.ShaderMaterial({
    uniforms: { diffuse: { value: new THREE.Color(color) }, flatShade: { value: flat ? 1 : 0 } },
    vertexShader: NEON_VERTEX,
    fragmentShader: NEON_FRAGMENT,
    vertexColors,
    side: THREE.DoubleSide,
    extensions: { derivatives: true },
  });
}

/**
 * A fresh material for a mesh (or, with `wireframe`, its wire view).
 * @param {string} kind one of MATERIAL_KINDS
 * @param {{color: string, flat: boolean, vertexColors?: boolean, wireframe?: boolean}} o
 */
export function makeMaterial(kind, { color, flat, vertexColors = false, wireframe = false }) {
  const common = { color: new THREE.Color(color), flatShading: flat, vertexColors, wireframe, side: THREE.DoubleSide };
  switch (kind) {
    case 'matte':
      return new THREE.MeshPhongMaterial({ ...common, specular: 0x000000, shininess: 0 });
    case 'metal':
      return new THREE.MeshStandardMaterial({ ...common, metalness: 1, roughness: 0.32, envMap: studioEnvironment(), envMapIntensity: 1.25 });
    case 'glass':
      return new THREE.MeshPhongMaterial({
        ...common, specular: 0xffffff, shininess: 140, transparent: true, opacity: 0.38, depthWrite: false,
        envMap: studioEnvironment(), combine: THREE.MixOperation, reflectivity: 0.35,
      });
    case 'neon':
      return neonMaterial(color, flat, vertexColors);
    case 'plastic':
    default:
      return new THREE.MeshPhongMaterial({ ...common, specular: 0x5a5a5a, shininess: 70 });
  }
}

/** Material for TARGET's point returns: square hard dots, sized in output pixels. */
export function makePointsMaterial({ color, vertexColors = false, size = 2 }) {
  return new THREE.PointsMaterial({ color: new THREE.Color(color), vertexColors, size, sizeAttenuation: false });
}
