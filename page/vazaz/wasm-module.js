// A WebAssembly module of the VAZAZ worker's (the JPEG kernel, the cell kernel): compiled once,
// its memory grown to what a call needs, and let go (a fresh instance, a fresh memory) after a
// large picture grew it past `keepBytes`, since a memory never shrinks.

/**
 * @param {BufferSource} wasmBytes the module's bytes
 * @param {{keepBytes: number, onInstance: (exports: object) => void}} o `onInstance` is told of
 *   the first instance and of every fresh one after
 * @returns {{grow(bytes: number): void, release(): void}} `grow` makes the memory at least that
 *   large; `release` starts afresh where the memory is past `keepBytes`
 * @throws where the platform has no WebAssembly or the bytes are no such module
 */
export function createWasmModule(wasmBytes, { keepBytes, onInstance }) {
  if (typeof WebAssembly !== 'object') throw new Error('no WebAssembly');
  const module = new WebAssembly.Module(wasmBytes);
  let memory;
  const instantiate = () => {
    const { exports } = new WebAssembly.Instance(module, {});
    memory = exports.memory;
    onInstance(exports);
  };
  instantiate();
  return {
    grow(bytes) {
      const have = memory.buffer.byteLength;
      if (bytes > have) memory.grow(Math.ceil((bytes - have) / 65536));
    },
    release() {
      if (memory.buffer.byteLength > keepBytes) instantiate();
    },
  };
}
