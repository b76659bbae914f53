// The sound engine: one Web Audio context for every effect and the ambience, four channel gains,
// and the level of the start-up sound's media element.
//
// The context is resumed after a user gesture (a press or a key), which is what lets a page
// start sound, and not before the page allows it: the page waits for the start command before its
// first sound (`allowed()` is false until then, and wake() says it has come, from within the
// command's own key). Starting the audio back end holds the page thread (resume() in WebKitGTK,
// and the back end's threads then take the CPU for a while), so it does not land
// among the keys of the command being typed. The context is made before any of this, when the page is
// idle (prepare()): in WebKitGTK the first context and its graph hold the page thread too (far
// longer on a machine's first run, when GStreamer builds its plug-in cache). Made on the gesture
// instead where prepare() has not run. Until then, and for good where
// the context cannot start (no audio device, no Web Audio, a refused resume), play() does nothing
// and returns at once: nothing on the page ever waits on a sound. A channel at level 0 has gain 0
// and play() schedules nothing on it.
import { CHANNELS, DEFAULT_LEVELS, clampLevel, levelToGain } from './levels.js';
import { VOICES, OSCILLATOR_TYPES, startVoice, makeNoise } from './voices.js';
import { startAmbienceBed, makeBedNoise } from './ambience.js';

/** Which channel's level each effect plays at. */
export const CHANNEL_OF = Object.freeze({
  click: 'click',
  choice: 'click',
  alert: 'click',
  afterpaste: 'click',
  key: 'keypress',
  // The chapter sting belongs with the sequences, beside the start-up sound.
  newchapter: 'boot',
});

// Keys: at most one voice per 30 ms and three at once, so held or fast keys never pile up.
// The gap is measured on the page's clock, as the keys come: the audio clock advances in steps of
// its output buffer (tens of ms on a loaded machine) and could let two keys of one burst through.
const KEY_MIN_GAP_S = 0.03;
const KEY_MAX_VOICES = 3;
const MAX_VOICES = 16;
// Level changes glide over ~20 ms rather than stepping, which would click.
const GLIDE_S = 0.02;
const GESTURES = ['pointerdown', 'keydown', 'touchstart'];

function defaultContextClass() {
  return globalThis.AudioContext || globalThis.webkitAudioContext || null;
}

/**
 * levels:            starting level per channel (whole percent); missing ones take the default
 * AudioContextClass: the Web Audio constructor (a test may pass one that fails)
 * gestureTarget:     where the first press or key is listened for
 * newChapterMedia:   returns the new-chapter media element, used when it has a sound to play
 * allowed:           whether the page lets sound start yet (see wake())
 * now:               the page's clock in seconds, which the key gap is measured on
 * afterpasteBytes:   returns the after-paste sound's encoded bytes (index.js passes the built-in ones)
 */
export function createSound({
  levels = DEFAULT_LEVELS,
  AudioContextClass = defaultContextClass(),
  gestureTarget = window,
  newChapterMedia = () => document.getElementById('sfxNewChapter'),
  random = Math.random,
  allowed = () => true,
  now = () => performance.now() / 1000,
  afterpasteBytes = () => null,
} = {}) {
  const level = {};
  for (const ch of CHANNELS) level[ch] = clampLevel(levels ? levels[ch] : undefined) ?? DEFAULT_LEVELS[ch];

  let ctx = null;
  let unavailable = false;
  let gestured = false;
  let woken = false;
  const mayStart = () => woken || allowed();
  const gains = {};
  let kit = null;
  let voices = 0;
  let keyVoices = 0;
  let lastKeyAt = -Infinity;
  let scheduled = 0;
  let ambienceWanted = false;
  let bed = null;
  let bootMedia = null;

  const running = () => ctx !== null && ctx.state === 'running';
  const keyMaySound = (at) => at - lastKeyAt >= KEY_MIN_GAP_S && keyVoices < KEY_MAX_VOICES;

  function createContext() {
    if (ctx || unavailable) return;
    if (typeof AudioContextClass !== 'function') { unavailable = true; return; }
    try {
      ctx = new AudioContextClass({ latencyHint: 'interactive' });
      for (const ch of CHANNELS) {
        const g = ctx.createGain();
        g.gain.value = levelToGain(level[ch]);
        g.connect(ctx.destination);
        gains[ch] = g;
      }
      kit = { noise: makeNoise(ctx, random), bedNoise: null, afterpaste: null, random };
      ctx.addEventListener('statechange', syncAmbience);
    } catch {
      unavailable = true;
      if (ctx) { try { ctx.close(); } catch { /* already gone */ } }
      ctx = null;
      return;
    }
    decodeAfterpaste();
  }

  // An oscillator's first use of a shape builds that shape's band-limited wave tables, which
  // the context then keeps, on the page thread in WebKitGTK: a cost paid by the first
  // key sound after the context starts (the second key of the start command) unless it is done
  // here, while the gate stands idle. One shape per task, so no task holds the page for long.
  let warmed = false;
  function warmOscillators() {
    if (warmed || !ctx) return;
    warmed = true;
    OSCILLATOR_TYPES.forEach((type, i) => setTimeout(() => {
      try {
        const osc = ctx.createOscillator();
        osc.type = type;
      } catch { /* the context is gone: nothing to warm */ }
    }, i * 50));
  }

  function decodeAfterpaste() {
    const keep = (buffer) => { if (kit) kit.afterpaste = buffer; };
    try {
      const bytes = afterpasteBytes();
      if (!bytes) return;
      const pending = ctx.decodeAudioData(bytes, keep, () => {});
      if (pending && typeof pending.then === 'function') pending.then(keep, () => {});
    } catch { /* the after-paste sound stays silent */ }
  }

  function resume() {
    try {
      const pending = ctx.resume();
      if (pending && typeof pending.then === 'function') pending.then(syncAmbience, () => {});
    } catch { /* stays suspended: everything plays silently */ }
  }

  // The context is resumed once the gesture's own frame is out: in WebKitGTK resume() holds the
  // page thread while the audio back end starts its output (longer on a cold start),
  // which would hold back the echo of the very first key. Both engines let a page that has had a
  // gesture start its audio later (Chromium's activation is sticky; WebKitGTK asks for none).
  let resumeAsked = false;
  function resumeAfterFrame() {
    if (resumeAsked) return;
    resumeAsked = true;
    const go = () => {
      if (!resumeAsked) return;
      resumeAsked = false;
      if (ctx && ctx.state === 'suspended') resume();
      else syncAmbience();
    };
    // Two frames: the engine may draw a frame only after the task that ran its callbacks.
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(go, 0)));
    // No frames come while the page is hidden.
    setTimeout(go, 250);
  }

  function start() {
    createContext();
    if (ctx && ctx.state === 'suspended') resumeAfterFrame();
    else syncAmbience();
  }

  function onGesture() {
    gestured = true;
    if (mayStart()) start();
  }
  for (const type of GESTURES) gestureTarget.addEventListener(type, onGesture, { capture: true, passive: true });

  function applyGain(ch) {
    const g = gains[ch];
    if (!g) return;
    const target = levelToGain(level[ch]);
    try {
      const at = ctx.currentTime;
      g.gain.cancelScheduledValues(at);
      if (target === 0) g.gain.setValueAtTime(0, at);
      else g.gain.setTargetAtTime(target, at, GLIDE_S / 3);
      if (!running()) g.gain.value = target;
    } catch { /* a closed context keeps its last gain */ }
  }

  function syncAmbience() {
    const wanted = ambienceWanted && level.ambience > 0;
    if (!wanted) {
      if (bed) { bed.stop(); bed = null; }
      return;
    }
    if (bed || !running() || !gestured || !mayStart()) return;
    try {
      if (!kit.bedNoise) kit.bedNoise = makeBedNoise(ctx, random);
      bed = startAmbienceBed(ctx, gains.ambience, kit);
    } catch {
      bed = null;
    }
  }

  /** Starts a media element from its beginning at the BOOT SEQUENCE level, never waiting on it. */
  function playMediaOnce(el) {
    try {
      el.volume = levelToGain(level.boot);
      if (level.boot === 0) return false;
      el.currentTime = 0;
      const playing = el.play();
      if (playing && typeof playing.catch === 'function') playing.catch(() => {});
      return true;
    } catch {
      return false;
    }
  }

  function playNewChapterMedia() {
    // The element only has something to play where a file stands at its path.
    const el = newChapterMedia();
    if (!el || el.error || el.readyState < 2) return false;
    return playMediaOnce(el);
  }

  const sound = {
    /** Plays an effect; true when something was scheduled. Never throws, never waits. */
    play(name) {
      if (!Object.prototype.hasOwnProperty.call(VOICES, name)) return false;
      const ch = CHANNEL_OF[name];
      if (level[ch] === 0) return false;
      if (name === 'newchapter' && playNewChapterMedia()) return true;
      if (!gestured || !mayStart() || !running() || voices >= MAX_VOICES) return false;
      const isKey = name === 'key';
      try {
        const keyAt = now();
        if (isKey && !keyMaySound(keyAt)) return false;
        const last = startVoice(name, ctx, kit, gains[ch], ctx.currentTime);
        if (!last) return false;
        voices++;
        if (isKey) { keyVoices++; lastKeyAt = keyAt; }
        last.onended = () => { voices--; if (isKey) keyVoices--; };
        scheduled++;
        return true;
      } catch {
        return false;
      }
    },

    /** Sets a channel's level (whole percent, clamped to 0..100); returns the level now in force. */
    setLevel(channel, percent) {
      if (!CHANNELS.includes(channel)) throw new RangeError(`no sound channel ${channel}`);
      const value = clampLevel(percent);
      if (value === null) return level[channel];
      level[channel] = value;
      applyGain(channel);
      if (channel === 'boot' && bootMedia) {
        try { bootMedia.volume = levelToGain(value); } catch { /* media gone */ }
      }
      if (channel === 'ambience') syncAmbience();
      return value;
    },

    level(channel) {
      if (!CHANNELS.includes(channel)) throw new RangeError(`no sound channel ${channel}`);
      return level[channel];
    },

    levels() {
      return { ...level };
    },

    /** The start-up sound's media volume (0..1) at the BOOT SEQUENCE level. */
    bootVolume() {
      return levelToGain(level.boot);
    },

    /**
     * Plays the start-up sound's media element once at the BOOT SEQUENCE level, without waiting
     * for it; the volume follows the slider while it plays. True when it was asked to play.
     */
    playBootMedia(el) {
      if (!el) return false;
      bootMedia = el;
      return playMediaOnce(el);
    },

    /** The ambience bed from now on (it fades in once the context runs and while its level is above 0). */
    startAmbience() {
      ambienceWanted = true;
      syncAmbience();
    },

    stopAmbience() {
      ambienceWanted = false;
      syncAmbience();
    },

    /**
     * Makes the context, its channels and its oscillator shapes ahead of the first gesture,
     * which then only resumes it. Plays nothing; safe to call more than once.
     */
    prepare() {
      createContext();
      warmOscillators();
    },

    /**
     * The page allows sound from now on (the start command has been taken): the context starts
     * now if a gesture has come, else at the first one.
     */
    wake() {
      if (woken) return;
      woken = true;
      if (gestured) start();
    },

    /** What the engine is doing, for diagnostics and tests. */
    status() {
      const gainsNow = {};
      for (const ch of CHANNELS) gainsNow[ch] = gains[ch] ? gains[ch].gain.value : null;
      return {
        context: unavailable ? 'unavailable' : ctx ? ctx.state : 'waiting',
        gesture: gestured,
        allowed: mayStart(),
        voices,
        scheduled,
        // Whether a key pressed now would sound (the gap since the last one and the caps allow it).
        keyReady: level.keypress > 0 && gestured && mayStart() && running() && voices < MAX_VOICES && keyMaySound(now()),
        ambience: bed !== null,
        gains: gainsNow,
      };
    },
  };
  return sound;
}
