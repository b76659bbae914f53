import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { PNG } from 'pngjs';
import { EDGE_SHADOWS, EDGES, edgeProfile, edgeStrip } from './build-edge-shadows.mjs';

const css = readFileSync(new URL('../../page/frame/frame.css', import.meta.url), 'utf8');

test('each strip is darkest at its own edge, fades to nothing, and is laid at its own length', () => {
  for (const { name, blur, alpha } of EDGE_SHADOWS) {
    const profile = edgeProfile(blur, alpha);
    // Half the shadow's opacity where the box's edge is, next to nothing at 3σ.
    assert.ok(Math.abs(profile[0] - alpha / 2) < alpha * 0.02, `${name}: ${profile[0]} at the edge`);
    assert.ok(profile.at(-1) < 0.003);
    for (const edge of EDGES) {
      const png = PNG.sync.read(edgeStrip(profile, edge));
      const across = edge === 'left' || edge === 'right';
      assert.equal(across ? png.width : png.height, profile.length);
      assert.equal(across ? png.height : png.width, 1);
      const alphas = Array.from({ length: profile.length }, (_, i) => png.data[i * 4 + 3]);
      const fromEdge = edge === 'top' || edge === 'left' ? alphas : alphas.reverse();
      assert.ok(fromEdge.every((a, i) => i === 0 || a <= fromEdge[i - 1]), `${name}-${edge} fades away from its edge`);
      const size = across ? `${profile.length}px 100%` : `100% ${profile.length}px`;
      assert.match(css, new RegExp(`${name}-${edge}\\.png'\\) \\S+ \\S+ / ${size} no-repeat`), `${name}-${edge} laid at ${size}`);
    }
  }
});
