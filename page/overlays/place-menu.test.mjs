import { test } from 'node:test';
import assert from 'node:assert/strict';
import { placeMenu } from './place-menu.js';

const VIEW = { viewportWidth: 1280, viewportHeight: 720, width: 120, height: 130 };

test('the menu opens at the pointer, flips away from the edges and never leaves the viewport', () => {
  const cases = [
    { name: 'room on both sides', x: 100, y: 100, want: { left: 100, top: 100 } },
    { name: 'near the right edge', x: 1250, y: 100, want: { left: 1130, top: 100 } },
    { name: 'near the bottom edge', x: 100, y: 700, want: { left: 100, top: 570 } },
    { name: 'in the bottom-right corner', x: 1279, y: 719, want: { left: 1156, top: 586 } },
    { name: 'at the top-left corner', x: 0, y: 0, want: { left: 4, top: 4 } },
  ];
  for (const c of cases) assert.deepEqual(placeMenu({ ...VIEW, x: c.x, y: c.y }), c.want, c.name);
});

test('a menu larger than the viewport keeps its top-left corner in view', () => {
  const { left, top } = placeMenu({ x: 50, y: 50, width: 400, height: 300, viewportWidth: 200, viewportHeight: 150 });
  assert.deepEqual({ left, top }, { left: 4, top: 4 });
});

test('whatever the pointer, a menu that fits stays wholly inside', () => {
  for (let x = -10; x <= 1290; x += 37) {
    for (let y = -10; y <= 730; y += 29) {
      const { left, top } = placeMenu({ ...VIEW, x, y });
      assert.ok(left >= 4 && left + VIEW.width <= VIEW.viewportWidth - 4, `x=${x}`);
      assert.ok(top >= 4 && top + VIEW.height <= VIEW.viewportHeight - 4, `y=${y}`);
    }
  }
});
