// The VAZAZ worker: dithering, ASCII and palette extraction off the page thread.
import { createJobs } from './jobs.js';

const jobs = createJobs();
self.onmessage = (e) => {
  const { reply, transfer } = jobs.handle(e.data);
  self.postMessage(reply, transfer);
};
