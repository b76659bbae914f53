// A worker double for the unit tests: it runs the real jobs, but only when the test lets it
// answer.
import { createJobs } from './jobs.js';

export class HeldWorker {
  constructor() { this.jobs = createJobs(); this.inbox = []; this.sent = []; }
  postMessage(msg) { this.sent.push(msg); this.inbox.push(msg); }
  answerAll() {
    while (this.inbox.length) {
      const { reply } = this.jobs.handle(this.inbox.shift());
      this.onmessage({ data: reply });
    }
  }
  terminate() { this.terminated = true; }
}
