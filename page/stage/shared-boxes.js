// Wires the shared DITHER and CRT BAKE boxes; filled in with the stage.
export function initSharedBoxes() {}
