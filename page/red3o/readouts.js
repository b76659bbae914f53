// The live value readouts of RED3O's sliders: each `<id>Label` shows its slider's value with
// its unit, rewritten whenever the slider moves.
const FORMATS = {
  tgGrid: (v) => `${v}`,
  tgRelief: (v) => `${v}`,
  tgFloor: (v) => `${v}%`,
  depth: (v) => `${v}`,
  scale: (v) => `${Number(v).toFixed(2)}x`,
  rotX: (v) => `${v}°`, rotY: (v) => `${v}°`, rotZ: (v) => `${v}°`,
  posX: (v) => `${v}`, posY: (v) => `${v}`, posZ: (v) => `${v}`,
};

export function formatReadout(id, value) {
  return FORMATS[id](value);
}

export function initReadouts() {
  for (const id of Object.keys(FORMATS)) {
    const input = document.getElementById(id);
    const label = document.getElementById(`${id}Label`);
    const show = () => { label.textContent = formatReadout(id, input.value); };
    input.addEventListener('input', show);
    show();
  }
}
