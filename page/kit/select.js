// The custom select: every native <select> of the module pages stays in the document as the
// holder of the value (class qmsel-native) and gets a phosphor control built after it. Module
// code keeps reading and writing the native select; a choice here sets it and fires `change`.

let openControl = null;

function optionText(option) {
  return option ? option.textContent : '';
}

function boxOf(control) {
  return control.closest('.box');
}

/** Brings a custom control in line with its native select (after code has set its value or options). */
export function refreshSelect(select) {
  const control = select.nextElementSibling;
  if (!control || !control.classList.contains('qmsel')) return;
  const list = control.querySelector('.qmsel-list');
  const options = Array.from(select.options);
  if (list.children.length !== options.length || options.some((o, i) => list.children[i].dataset.value !== o.value)) {
    list.replaceChildren(...options.map(makeOption));
  }
  Array.from(list.children).forEach((el, i) => el.classList.toggle('sel', i === select.selectedIndex));
  control.querySelector('.qmsel-val').textContent = optionText(select.options[select.selectedIndex]);
  control.querySelector('.qmsel-btn').disabled = select.disabled;
}

function makeOption(option) {
  const el = document.createElement('div');
  el.className = 'qmsel-opt';
  el.dataset.value = option.value;
  el.textContent = option.textContent;
  return el;
}

function setKeyboardHighlight(control, index) {
  const opts = control.querySelectorAll('.qmsel-opt');
  opts.forEach((el, i) => el.classList.toggle('kbd', i === index));
  if (opts[index]) opts[index].scrollIntoView({ block: 'nearest' });
  control._kbdIndex = index;
}

function closeSelect(control = openControl) {
  if (!control) return;
  control.classList.remove('open');
  boxOf(control)?.classList.remove('zlift');
  control.querySelector('.qmsel-btn').setAttribute('aria-expanded', 'false');
  setKeyboardHighlight(control, -1);
  if (openControl === control) openControl = null;
}

function openSelect(control) {
  if (openControl && openControl !== control) closeSelect(openControl);
  control.classList.add('open');
  boxOf(control)?.classList.add('zlift');
  control.querySelector('.qmsel-btn').setAttribute('aria-expanded', 'true');
  openControl = control;
  const select = control.previousElementSibling;
  setKeyboardHighlight(control, select.selectedIndex);
}

function choose(control, index) {
  const select = control.previousElementSibling;
  const changed = select.selectedIndex !== index;
  select.selectedIndex = index;
  refreshSelect(select);
  closeSelect(control);
  if (changed) {
    select.dispatchEvent(new Event('input', { bubbles: true }));
    select.dispatchEvent(new Event('change', { bubbles: true }));
  }
}

function build(select) {
  select.classList.add('qmsel-native');
  const control = document.createElement('div');
  control.className = 'qmsel';
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'qmsel-btn';
  button.setAttribute('aria-haspopup', 'listbox');
  button.setAttribute('aria-expanded', 'false');
  if (select.id) button.dataset.for = select.id;
  const value = document.createElement('span');
  value.className = 'qmsel-val';
  const arrow = document.createElement('span');
  arrow.className = 'qmsel-arrow';
  arrow.textContent = '▼';
  button.append(value, arrow);
  const list = document.createElement('div');
  list.className = 'qmsel-list';
  list.setAttribute('role', 'listbox');
  control.append(button, list);
  select.after(control);

  button.addEventListener('click', () => {
    if (control.classList.contains('open')) closeSelect(control);
    else openSelect(control);
  });
  list.addEventListener('click', (e) => {
    const opt = e.target.closest('.qmsel-opt');
    if (opt) choose(control, Array.prototype.indexOf.call(list.children, opt));
  });
  // Code that changes the native select and announces it keeps the control in step.
  select.addEventListener('change', () => refreshSelect(select));
  refreshSelect(select);
  return control;
}

/** Builds a custom control for every select under root that does not have one yet. */
export function enhanceSelects(root = document) {
  root.querySelectorAll('.modpage select:not(.qmsel-native), select.qmsel-auto:not(.qmsel-native)').forEach(build);
}

function onKeyDown(e) {
  const control = openControl;
  if (!control) {
    // A focused closed control opens from the keyboard as a native select would.
    const btn = e.target instanceof Element && e.target.closest('.qmsel-btn');
    if (btn && (e.key === 'ArrowDown' || e.key === 'ArrowUp')) {
      e.preventDefault();
      openSelect(btn.parentElement);
    }
    return;
  }
  const count = control.querySelectorAll('.qmsel-opt').length;
  const at = control._kbdIndex ?? -1;
  let handled = true;
  switch (e.key) {
    case 'ArrowDown': setKeyboardHighlight(control, Math.min(count - 1, at + 1)); break;
    case 'ArrowUp': setKeyboardHighlight(control, Math.max(0, at - 1)); break;
    case 'Home': setKeyboardHighlight(control, 0); break;
    case 'End': setKeyboardHighlight(control, count - 1); break;
    case 'Enter': case ' ': if (at >= 0) choose(control, at); else closeSelect(control); break;
    case 'Escape': case 'Tab': closeSelect(control); handled = e.key === 'Escape'; break;
    default: handled = false;
  }
  if (handled) { e.preventDefault(); e.stopImmediatePropagation(); }
}

function onPointerDown(e) {
  if (openControl && !openControl.contains(e.target)) closeSelect(openControl);
}

let installed = false;
/** Installs the document-level handlers: click elsewhere and Escape close, arrows and Enter choose. */
export function initSelects() {
  if (!installed) {
    // Capture phase, so an open list sees its keys before the DIVURA deck's key capture.
    document.addEventListener('keydown', onKeyDown, true);
    document.addEventListener('pointerdown', onPointerDown, true);
    installed = true;
  }
  enhanceSelects();
}
