// The VAZAZ worker: dithering, ASCII and palette extraction off the page thread.
import { createJobs } from './jobs.js';
import { warmUpDecoder } from './warm-up.js';
import { createJpegKernel } from './jpeg-kernel.js';
import kernelBytes from '../../build/gen/jpeg-entropy.wasm' with { type: 'bytes' };
import { createCellKernel } from './cell-kernel.js';
import cellBytes from '../../build/gen/cell-colours.wasm' with { type: 'bytes' };

// The reduced JPEG decoder's loops in WebAssembly where the platform runs it; the script's own
// loops where it does not.
let jpegKernel = null;
try {
  jpegKernel = createJpegKernel(kernelBytes);
} catch (err) {
  console.warn('VAZAZ: no WebAssembly JPEG kernel, decoding in script:', err);
}
let cells;
try {
  cells = createCellKernel(cellBytes);
} catch (err) {
  console.warn('VAZAZ: no WebAssembly cell kernel, averaging in script:', err);
}
const jobs = createJobs({ jpegKernel, cells });
self.onmessage = (e) => {
  if (e.data.type === 'warm') {
    warmUpDecoder({ kernel: jpegKernel, cells }).then((rounds) => self.postMessage({ type: 'warm', rounds, kernel: !!jpegKernel }));
    return;
  }
  if (e.data.type === 'decode') {
    jobs.decode(e.data).then(({ reply, transfer }) => self.postMessage(reply, transfer));
    return;
  }
  if (e.data.type === 'analyse') {
    jobs.analyse(e.data).then(({ reply, transfer }) => self.postMessage(reply, transfer));
    return;
  }
  const { reply, transfer } = jobs.handle(e.data);
  // A bitmap sent here is this worker's own copy, done with once drawn.
  if (e.data.bitmap && e.data.bitmap.close) e.data.bitmap.close();
  self.postMessage(reply, transfer);
};
