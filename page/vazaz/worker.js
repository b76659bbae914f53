// The VAZAZ worker: dithering, ASCII and palette extraction off the page thread.
import { createJobs } from './jobs.js';
import { warmUpDecoder } from './warm-up.js';

const jobs = createJobs();
self.onmessage = (e) => {
  if (e.data.type === 'warm') {
    warmUpDecoder().then((rounds) => self.postMessage({ type: 'warm', rounds }));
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
