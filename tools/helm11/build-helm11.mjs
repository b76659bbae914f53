#!/usr/bin/env node
// Generates HELM-11, RED3O's demo helmet, as a binary FBX 7400 with zlib-compressed arrays.
// Run by the page build before the main script is bundled (the page imports the file), or
// by hand: node tools/helm11/build-helm11.mjs [out.fbx]
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { buildHelmetMesh } from './helmet-mesh.mjs';
import { meshToFbx } from './fbx-scene.mjs';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const DEFAULT_OUT = path.join(ROOT, 'build/media/helm11.fbx');

/** The helmet as FBX bytes (deterministic: the same bytes on every run). */
export function helm11Bytes() {
  const mesh = buildHelmetMesh();
  return meshToFbx({ ...mesh, name: 'HELM-11', colour: [0.42, 0.45, 0.5], creator: 'QUILLMOR helm11 generator' }, 7400);
}

export async function buildHelm11(outPath = DEFAULT_OUT) {
  mkdirSync(path.dirname(outPath), { recursive: true });
  writeFileSync(outPath, helm11Bytes());
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] ? path.resolve(process.argv[2]) : DEFAULT_OUT;
  await buildHelm11(out);
  console.log(`helm11: ${path.relative(process.cwd(), out)}`);
}
