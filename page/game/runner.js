// Plays the compiled story into the deck. The story speaks only through its text and its tags:
// a tag names the speaker, the line's kind, a sound, the alert pulse, the STRING field's light,
// an unlock or the reconstruction, so a scene never needs code of its own.
//
// A choice whose text starts with "@" is not shown: it is a wait for something the player does
// elsewhere on the console ("@start", "@paste:CODE", "@mail:ID"), and it is taken as soon as
// that has happened.

export const SPEAKER_TAGS = ['asa', 'stranger', 'oren'];
const KIND_TAGS = { dim: 'sys-dim', err: 'sys-err', status: 'sys-asa', echo: 'sys-echo', code: 'sys-code' };
export const EVENT_KINDS = ['start', 'paste', 'mail'];

/** What a line's tags ask for. Unknown tags are reported, never fatal. */
export function parseTags(tags) {
  const out = { speaker: null, kind: '', block: false, flurry: 0, alert: false, sounds: [], highlight: null, show: null, unlocks: [], recon: false, pause: 0, chapter: null, unknown: [] };
  for (const raw of tags || []) {
    const tag = String(raw).trim();
    const colon = tag.indexOf(':');
    const name = (colon < 0 ? tag : tag.slice(0, colon)).trim().toLowerCase();
    const value = colon < 0 ? '' : tag.slice(colon + 1).trim();
    if (SPEAKER_TAGS.includes(name)) out.speaker = name;
    else if (name in KIND_TAGS) out.kind = KIND_TAGS[name];
    else if (name === 'block') out.block = true;
    else if (name === 'flurry') out.flurry = Math.min(40, Math.max(1, Number.parseInt(value, 10) || 8));
    else if (name === 'alert') out.alert = true;
    else if (name === 'sound' && value) out.sounds.push(value);
    else if (name === 'highlight') out.highlight = value !== 'off';
    else if (name === 'show' && value) out.show = value;
    else if (name === 'unlock' && value) out.unlocks.push(value);
    else if (name === 'recon') out.recon = true;
    else if (name === 'pause') out.pause = Math.max(0, Number.parseInt(value, 10) || 0);
    else if (name === 'rev') { /* the story's revision, read from the global tags */ }
    else out.unknown.push(tag);
  }
  return out;
}

/** "@paste:CODE" → { kind: 'paste', arg: 'CODE' }; a choice meant for the player → null. */
export function parseEvent(text) {
  const t = String(text).trim();
  if (!t.startsWith('@')) return null;
  const colon = t.indexOf(':');
  const kind = (colon < 0 ? t.slice(1) : t.slice(1, colon)).trim().toLowerCase();
  return { kind, arg: colon < 0 ? '' : t.slice(colon + 1).trim() };
}

/** The story's revision from its global tags ("rev: N"); saves made for another one are set aside. */
export function storyRevision(story) {
  for (const tag of story.globalTags || []) {
    const m = /^\s*rev\s*:\s*(\S+)\s*$/i.exec(tag);
    if (m) return m[1];
  }
  return '0';
}

// The fake traffic printed while the stranger reaches into the STRING field: the same lines for
// the same line of story, so a replay reads the same.
function flurryLines(seedText, count) {
  let h = 2166136261;
  for (const ch of seedText) h = Math.imul(h ^ ch.codePointAt(0), 16777619);
  const next = () => { h = Math.imul(h ^ (h >>> 15), 2246822507) ^ Math.imul(h ^ (h >>> 13), 3266489909); return (h >>> 0); };
  const hex = (n, w) => n.toString(16).padStart(w, '0').slice(-w);
  const ops = ['mov', 'xor', 'ld', 'st', 'jmp', 'push', 'pop', 'cmp', 'inj', 'seek'];
  const lines = [];
  for (let i = 0; i < count; i++) {
    const a = next(), b = next(), c = next();
    lines.push(`0x${hex(a, 8)}  ${ops[b % ops.length].padEnd(4)} r${b % 16}, [0x${hex(c, 6)}]  ; ${hex(a ^ c, 4)} ${hex(b, 4)} ${hex(c >>> 8, 4)}`);
  }
  return lines;
}

/**
 * story:    an ink Story
 * deck:     print(text, kind), speak(speaker, text), codeBlock(text), choose(options) → index
 * effects:  sound(name), alert(), highlight(on), show(module), unlock(name), recon(), chapter(n)
 * events:   wait(kind, arg) → Promise that resolves when the thing has happened
 * onStep:   called at every stop of the story ('wait' at a choice, 'end' at its end)
 * sleep:    (ms) → Promise, on the clock; scaled by the caller
 * warn:     where unknown tags are reported
 */
export function createRunner({ story, deck, effects, events, onStep = () => {}, sleep, warn = () => {} }) {
  let running = false;
  let stopped = false;
  let waitingFor = null;

  async function renderLine(rawText, tags) {
    const text = rawText.replace(/\s+$/, '');
    const t = parseTags(tags);
    if (t.unknown.length) warn(`story: unknown tag ${t.unknown.join(', ')}`);
    if (t.pause) await sleep(t.pause);
    if (t.recon) await effects.recon();
    for (const name of t.unlocks) await effects.unlock(name);
    if (t.show) await effects.show(t.show);
    if (t.highlight !== null) effects.highlight(t.highlight);
    if (t.alert) effects.alert();
    for (const name of t.sounds) effects.sound(name);
    if (text) {
      if (t.speaker) await deck.speak(t.speaker, text);
      else if (t.block) await deck.codeBlock(text);
      else await deck.print(text, t.kind);
    }
    for (const line of flurryLines(text, t.flurry)) {
      await sleep(45);
      await deck.print(line, 'sys-code');
    }
  }

  async function pick(choices) {
    const visible = [];
    const waits = [];
    choices.forEach((c, i) => {
      const ev = parseEvent(c.text);
      if (ev) waits.push({ ...ev, index: i });
      else visible.push({ text: c.text, index: i });
    });
    if (waits.length && visible.length) throw new Error('story: a choice set mixes waits and picks');
    if (waits.length) {
      waitingFor = waits.map(({ kind, arg }) => ({ kind, arg }));
      const index = await Promise.race(waits.map((w) => events.wait(w.kind, w.arg).then(() => w.index)));
      waitingFor = null;
      return index;
    }
    // A set locked by something else is printed again: at once after the deck was cleared, and
    // after the other question has been answered when another set took its place.
    for (;;) {
      const at = await deck.choose(visible.map((v) => v.text));
      if (stopped) return -1;
      if (at >= 0) return visible[at].index;
      while (deck.hasOpenChoices && !stopped) await sleep(250);
      if (stopped) return -1;
    }
  }

  /** Plays from where the story stands until it ends or stop() is called. */
  async function run() {
    if (running) return;
    running = true;
    try {
      while (!stopped) {
        while (story.canContinue && !stopped) {
          const text = story.Continue();
          await renderLine(text, story.currentTags);
        }
        if (stopped) return;
        const choices = story.currentChoices;
        if (!choices.length) { onStep('end'); return; }
        onStep('wait');
        if (stopped) return;
        const index = await pick(choices);
        if (stopped || index < 0) return;
        story.ChooseChoiceIndex(index);
      }
    } finally {
      running = false;
    }
  }

  return {
    run,
    stop() { stopped = true; },
    get running() { return running; },
    /** What the story is waiting on, or null: [{ kind, arg }]. */
    get waitingFor() { return waitingFor; },
    get ended() { return !story.canContinue && story.currentChoices.length === 0; },
  };
}
