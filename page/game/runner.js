// Plays the compiled story into the deck. The story speaks only through its text and its tags
// (story-tags.js: a speaker, the line's kind, or something the console does), so a scene never
// needs code of its own.
//
// A choice whose text starts with "@" is not shown: it is a wait for something the player does
// elsewhere on the console ("@start", "@paste:CODE", "@mail:ID"), and it is taken as soon as
// that has happened.

import { parseTags } from './story-tags.js';

export const EVENT_KINDS = ['start', 'paste', 'mail'];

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
 * effects:  sound(name), alert(), highlight(on), show(module), unlock(name), recon(): what the
 *           story's tags act on (story-tags.js)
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
    const { line, effects: asked, unknown } = parseTags(tags);
    if (unknown.length) warn(`story: unknown tag ${unknown.join(', ')}`);
    for (const { value, run } of asked) {
      const done = run(value, effects, sleep);
      if (done) await done;
    }
    if (text) {
      if (line.speaker) await deck.speak(line.speaker, text);
      else if (line.block) await deck.codeBlock(text);
      else await deck.print(text, line.kind);
    }
    for (const noise of flurryLines(text, line.flurry)) {
      await sleep(45);
      await deck.print(noise, 'sys-code');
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
