// The story's tags: every tag an ink line may carry, with what it does and one line saying so.
// The runner reads a line's tags through this table alone, so a new tag is one row here (and a
// case in its test); a tag that is not here is reported, never fatal.
//
// A row is one of three shapes:
//   { doc, run(value, effects, sleep) }  something the console does before the line is told,
//                                 in the order of this table; `many` keeps every one on a line
//                                 (else the last one counts); a Promise it returns is waited for
//   { doc, line: { … } }          how the line itself is told: merged into { speaker, kind, block,
//                                 flurry } (a function of the value gives the fields)
//   { doc }                       read elsewhere (the story's global tags)
// `read(value)` turns the text after "name:" into the value; undefined marks the tag unknown (a
// tag that needs a value and has none). `arg` names the value in the docs.
// `effects` is what the game hands the runner: sound(name), alert(), highlight(on), show(key),
// unlock(name), recon(); `sleep(ms)` waits on the game's clock.

const given = (v) => v || undefined;
const whole = (v) => Math.max(0, Number.parseInt(v, 10) || 0);

/** At most this many lines of wire noise follow one line; the tag without a count gives the default. */
export const FLURRY_MAX = 40;
const FLURRY_DEFAULT = 8;

/** @type {Record<string, {doc: string, arg?: string, read?: (v: string) => any, many?: boolean, run?: Function, line?: object | Function}>} */
export const STORY_TAGS = {
  pause: { arg: 'MS', doc: 'waits MS milliseconds before the line', read: whole, run: (ms, _e, sleep) => (ms ? sleep(ms) : undefined) },
  recon: { doc: 'plays the reconstruction over the CRT and waits for its end', run: (_v, e) => e.recon() },
  unlock: { arg: 'NAME', doc: 'opens NAME: chapter1 brings chapter 1 (sidebar, TOOLS box, mail)', read: given, many: true, run: (name, e) => e.unlock(name) },
  show: { arg: 'KEY', doc: 'brings up the module page KEY', read: given, run: (key, e) => e.show(key) },
  highlight: { arg: 'on/off', doc: "lights RED3O's STRING field (off puts it out)", read: (v) => v !== 'off', run: (on, e) => { e.highlight(on); } },
  alert: { doc: 'pulses the deck', run: (_v, e) => { e.alert(); } },
  sound: { arg: 'NAME', doc: 'plays the sound effect NAME', read: given, many: true, run: (name, e) => { e.sound(name); } },

  asa: { doc: 'ASA says the line', line: { speaker: 'asa' } },
  stranger: { doc: 'the stranger says the line', line: { speaker: 'stranger' } },
  oren: { doc: 'the developer says the line', line: { speaker: 'oren' } },
  dim: { doc: 'a dim system line', line: { kind: 'sys-dim' } },
  err: { doc: 'a system error line', line: { kind: 'sys-err' } },
  status: { doc: "ASA's green log line", line: { kind: 'sys-asa' } },
  echo: { doc: 'a line as if the player had typed it', line: { kind: 'sys-echo' } },
  code: { doc: 'one line of wire noise', line: { kind: 'sys-code' } },
  block: { doc: 'a code the player can copy', line: { block: true } },
  flurry: {
    arg: 'N',
    doc: `follows the line with N lines of wire noise (1 to ${FLURRY_MAX}, ${FLURRY_DEFAULT} without N)`,
    line: (v) => ({ flurry: Math.min(FLURRY_MAX, Math.max(1, Number.parseInt(v, 10) || FLURRY_DEFAULT)) }),
  },

  rev: { doc: "the story's revision, a global tag: saves made for another one are set aside" },
};

/**
 * What a line's tags ask for: `line` ({ speaker, kind, block, flurry }), `effects` ([{ name,
 * value, run }] in the table's order) and `unknown` (the tags as written).
 */
export function parseTags(tags) {
  const line = { speaker: null, kind: '', block: false, flurry: 0 };
  const found = new Map();
  const unknown = [];
  for (const raw of tags || []) {
    const tag = String(raw).trim();
    const colon = tag.indexOf(':');
    const name = (colon < 0 ? tag : tag.slice(0, colon)).trim().toLowerCase();
    const text = colon < 0 ? '' : tag.slice(colon + 1).trim();
    const row = Object.prototype.hasOwnProperty.call(STORY_TAGS, name) ? STORY_TAGS[name] : null;
    const value = row && row.read ? row.read(text) : text;
    if (!row || value === undefined) { unknown.push(tag); continue; }
    if (row.line) Object.assign(line, typeof row.line === 'function' ? row.line(value) : row.line);
    else if (row.run) found.set(name, row.many ? [...(found.get(name) || []), value] : [value]);
  }
  const effects = [];
  for (const [name, row] of Object.entries(STORY_TAGS)) {
    for (const value of found.get(name) || []) effects.push({ name, value, run: row.run });
  }
  return { line, effects, unknown };
}
