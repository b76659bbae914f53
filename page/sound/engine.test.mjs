// The engine's limits on voices, against a fake audio context and a clock the test sets: a key
// sounds at most once per 30 ms of the page's clock and three at once, and no more than sixteen
// voices of any kind play together. A voice counts until its last source ends.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createSound } from './engine.js';

function fakeParam(value = 0) {
  return {
    value,
    setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {},
    setTargetAtTime() {}, cancelScheduledValues() {},
  };
}

function fakeNode(extra = {}) {
  return { connect: (next) => next, disconnect() {}, ...extra };
}

/** A running context whose clock the test sets; `sources` holds every source started, in order. */
function fakeAudio() {
  const sources = [];
  const source = (extra) => {
    const node = fakeNode({ onended: null, start() { sources.push(node); }, stop() {}, ...extra });
    return node;
  };
  class FakeContext {
    constructor() {
      this.state = 'running';
      this.currentTime = 0;
      this.sampleRate = 8000;
      this.destination = fakeNode();
      FakeContext.last = this;
    }
    createGain() { return fakeNode({ gain: fakeParam(1) }); }
    createBiquadFilter() { return fakeNode({ type: 'lowpass', frequency: fakeParam(), Q: fakeParam() }); }
    createOscillator() { return source({ type: 'sine', frequency: fakeParam(), detune: fakeParam() }); }
    createBufferSource() { return source({ buffer: null, loop: false }); }
    createBuffer(channels, length, rate) {
      const data = new Float32Array(length);
      return { duration: length / rate, getChannelData: () => data };
    }
    decodeAudioData() { return new Promise(() => {}); }
    addEventListener() {}
    resume() { return Promise.resolve(); }
    close() {}
  }
  return { FakeContext, sources };
}

/** An engine past its gesture, on a fake context and a page clock at `clock.now` seconds. */
function soundFor() {
  const audio = fakeAudio();
  const clock = { now: 0 };
  const gestures = new EventTarget();
  const sound = createSound({
    AudioContextClass: audio.FakeContext,
    gestureTarget: gestures,
    now: () => clock.now,
    random: () => 0.5,
  });
  gestures.dispatchEvent(new Event('pointerdown'));
  // Ends every voice started so far: each one's last source calls its onended.
  const endAll = () => { for (const s of audio.sources.splice(0)) s.onended?.(); };
  return { sound, clock, audio, endAll };
}

test('keys: one per 30 ms of the page clock, whatever the audio clock does', () => {
  const { sound, clock, audio, endAll } = soundFor();
  const ctx = audio.FakeContext.last;
  // Each step: page clock, audio clock (ms), whether the key sounds.
  const steps = [
    [0, 0, true],
    [10, 0, false],
    [29, 0, false],
    // The audio clock stood still (its buffer had not moved on); the page clock is past the gap.
    [31, 0, true],
    // The audio clock jumped a whole buffer ahead; the page clock is not past the gap.
    [40, 60, false],
    [62, 60, true],
  ];
  for (const [pageMs, audioMs, sounds] of steps) {
    clock.now = pageMs / 1000;
    ctx.currentTime = audioMs / 1000;
    assert.equal(sound.status().keyReady, sounds, `ready at ${pageMs} ms`);
    assert.equal(sound.play('key'), sounds, `a key at ${pageMs} ms`);
    endAll();
  }
  // A refused key does not push the gap on: the next one is measured from the last that sounded.
  clock.now = 0.07;
  assert.equal(sound.play('key'), false);
  clock.now = 0.093;
  assert.equal(sound.play('key'), true);
  // Other effects have no gap.
  assert.deepEqual([1, 2, 3].map(() => sound.play('click')), [true, true, true]);
});

test('at most three key voices and sixteen in all, each freed when its voice ends', () => {
  const { sound, clock, endAll } = soundFor();
  const key = () => { clock.now += 0.05; return sound.play('key'); };
  assert.deepEqual([key(), key(), key(), key()], [true, true, true, false], 'a fourth key waits for one to end');
  assert.equal(sound.status().keyReady, false);
  assert.equal(sound.status().voices, 3);
  endAll();
  assert.equal(sound.status().voices, 0);
  assert.equal(key(), true, 'an ended key voice frees its place');

  const played = [];
  for (let i = 0; i < 16; i++) played.push(sound.play('click'));
  assert.deepEqual(played, [...Array(15).fill(true), false], 'sixteen voices, the key among them');
  assert.equal(sound.play('alert'), false);
  clock.now += 1;
  assert.equal(sound.play('key'), false, 'a key too, though its own gap and cap allow it');
  assert.equal(sound.status().voices, 16);
  endAll();
  assert.equal(sound.status().voices, 0);
  assert.equal(sound.play('key'), true);
});

test('nothing sounds before the gesture or while the page does not allow it', () => {
  const audio = fakeAudio();
  const gestures = new EventTarget();
  let allowed = false;
  const sound = createSound({ AudioContextClass: audio.FakeContext, gestureTarget: gestures, now: () => 0, allowed: () => allowed });
  sound.prepare();
  assert.equal(sound.play('key'), false, 'no gesture yet');
  gestures.dispatchEvent(new Event('keydown'));
  assert.deepEqual([sound.play('key'), sound.status().keyReady], [false, false], 'not allowed yet');
  allowed = true;
  assert.deepEqual([sound.status().keyReady, sound.play('key')], [true, true]);
  assert.equal(audio.sources.length > 0, true);
});
