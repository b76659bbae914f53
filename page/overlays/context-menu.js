// The page's own context menu. A right-click anywhere (console, fields, black margin) opens it
// and the web view's menu never shows. A click elsewhere, Escape, a second right-click, a
// resize or the window losing focus close it.
import { placeMenu } from './place-menu.js';
import { menuItemsFor } from './menu-items.js';

let menu = null;
let deck = null;
let swallowNextContextMenu = false;

export function isMenuOpen() {
  return Boolean(menu) && !menu.classList.contains('hidden');
}

export function closeMenu() {
  if (!menu || !isMenuOpen()) return;
  menu.classList.add('hidden');
  menu.replaceChildren();
}

function buildItem(item) {
  if (item.separator) {
    const sep = document.createElement('div');
    sep.className = 'cm-sep';
    return sep;
  }
  const el = document.createElement('div');
  el.className = item.enabled ? 'cm-item' : 'cm-item disabled';
  el.setAttribute('role', 'menuitem');
  el.setAttribute('aria-disabled', String(!item.enabled));
  el.textContent = item.label;
  el.addEventListener('click', (event) => {
    event.stopPropagation();
    if (!item.enabled) return;
    closeMenu();
    try {
      const pending = item.action();
      if (pending && typeof pending.catch === 'function') pending.catch(() => {});
    } catch { /* an item that cannot do its job leaves the page as it was */ }
  });
  return el;
}

/** Opens the menu with `items` at viewport point (x, y), kept inside the viewport. */
export function openMenu(items, x, y) {
  menu.replaceChildren(...items.map(buildItem));
  menu.style.visibility = 'hidden';
  menu.style.left = '0px';
  menu.style.top = '0px';
  menu.classList.remove('hidden');
  const { left, top } = placeMenu({
    x, y,
    width: menu.offsetWidth,
    height: menu.offsetHeight,
    viewportWidth: document.documentElement.clientWidth,
    viewportHeight: document.documentElement.clientHeight,
  });
  menu.style.left = `${left}px`;
  menu.style.top = `${top}px`;
  menu.style.removeProperty('visibility');
}

function onContextMenu(event) {
  event.preventDefault();
  if (swallowNextContextMenu || isMenuOpen()) {
    swallowNextContextMenu = false;
    closeMenu();
    return;
  }
  openMenu(menuItemsFor(event.target, deck), event.clientX, event.clientY);
}

function onPointerDown(event) {
  if (!isMenuOpen()) return;
  if (menu.contains(event.target)) {
    if (event.button === 2) swallowNextContextMenu = true;
    return;
  }
  closeMenu();
  // The right-button press that closes the menu is followed by its own contextmenu event,
  // which must not open the menu again at the new spot.
  if (event.button === 2) swallowNextContextMenu = true;
}

function onKeyDown(event) {
  if (event.key !== 'Escape' || !isMenuOpen()) return;
  closeMenu();
  event.preventDefault();
  event.stopImmediatePropagation();
}

/** deck: the deck's API, for the FOCUS DIVURA item. */
export function initContextMenu({ deck: deckApi }) {
  deck = deckApi;
  menu = document.getElementById('quillContextMenu');
  if (!menu) return;
  menu.setAttribute('role', 'menu');
  // Pressing an item must not take focus (and its selection) away from the field it acts on.
  menu.addEventListener('mousedown', (event) => event.preventDefault());
  window.addEventListener('contextmenu', onContextMenu, true);
  window.addEventListener('pointerdown', onPointerDown, true);
  window.addEventListener('keydown', onKeyDown, true);
  window.addEventListener('resize', closeMenu);
  window.addEventListener('blur', closeMenu);
  window.addEventListener('wheel', (event) => { if (!menu.contains(event.target)) closeMenu(); }, { capture: true, passive: true });
}
