// Drives the live view: one frame per display refresh while the RED3O page is drawn and the
// window is visible. While the page is laid out but not drawn (the gate covers the console)
// no frame is rendered; a cheap look a few times a second notices when it is drawn again. The
// spin advances by the time actually shown, so hiding the page and coming back does not make
// the object jump. Where the page asks for it (a machine drawing in software), frames are drawn
// no closer together than a least interval, so the refreshes in between cost nothing.
const TURN_SECONDS_AT_SPEED_1 = 6; // one full turn every 6 s at SPIN SPEED 1
const UNDRAWN_RECHECK_MS = 200;
// Refreshes come a little early or late; a frame due within this much is drawn now.
const PACING_SLACK_MS = 4;

export class LiveLoop {
  /**
   * @param {HTMLElement} pageElement the RED3O .modpage
   * @param {(dtSeconds: number) => void} drawFrame
   * @param {{ minFrameMs?: () => number }} [options] the least time between two drawn frames,
   *   asked at every refresh (0: every refresh)
   */
  constructor(pageElement, drawFrame, { minFrameMs = () => 0 } = {}) {
    this.page = pageElement;
    this.drawFrame = drawFrame;
    this.minFrameMs = minFrameMs;
    this.frameId = 0;
    this.recheck = 0;
    this.last = 0;
    this.framesDrawn = 0;
    this.tick = this.tick.bind(this);
    this.wake = this.wake.bind(this);
    document.addEventListener('visibilitychange', this.wake);
    new MutationObserver(this.wake).observe(pageElement, { attributes: true, attributeFilter: ['style', 'class', 'hidden'] });
    this.wake();
  }

  isShown() {
    if (document.visibilityState !== 'visible') return false;
    // Hidden by an inline display of none, the .hidden class, or a hidden ancestor.
    return this.page.isConnected && this.page.getClientRects().length > 0;
  }

  /** Laid out and drawn: not under a `visibility: hidden` ancestor. */
  isDrawn() {
    return typeof this.page.checkVisibility !== 'function' || this.page.checkVisibility({ visibilityProperty: true });
  }

  wake() {
    if (this.frameId || this.recheck || !this.isShown()) return;
    if (!this.isDrawn()) {
      this.recheck = setTimeout(() => { this.recheck = 0; this.wake(); }, UNDRAWN_RECHECK_MS);
      return;
    }
    this.last = performance.now();
    this.frameId = requestAnimationFrame(this.tick);
  }

  tick(now) {
    this.frameId = 0;
    if (!this.isShown()) return;
    if (!this.isDrawn()) { this.wake(); return; }
    if (now - this.last < this.minFrameMs() - PACING_SLACK_MS) {
      this.frameId = requestAnimationFrame(this.tick);
      return;
    }
    const dt = Math.min(0.1, Math.max(0, (now - this.last) / 1000));
    this.last = now;
    this.drawFrame(dt);
    this.framesDrawn++;
    this.frameId = requestAnimationFrame(this.tick);
  }
}

/** Radians per second of the live spin at a SPIN SPEED. */
export function spinRate(speed) {
  return (2 * Math.PI * speed) / TURN_SECONDS_AT_SPEED_1;
}
