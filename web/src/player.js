// Plays the mixer's words through Web Audio. The context runs at the mixer's
// own 11025 Hz, so every word is one sample frame as it is (the browser
// resamples for the card); there is no filter and no gain of ours. The words
// are handed over in short buffers, scheduled back to back a few seconds
// ahead of the clock, so a busy page does not make the sound stutter.
import { sampleRate } from './quintora.js';

const chunkWords = 4096; // about 0.37 s per buffer
const aheadSeconds = 3;
const topUpEveryMs = 100;

// One word, left sample in the low byte, right in the high byte, unsigned
// 8-bit around 128, as the float Web Audio plays.
export function sampleValue(byte) {
  return (byte - 128) / 128;
}

export class Player {
  constructor() {
    this.context = null;
    this.sources = [];
    this.timer = null;
    this.playing = false;
    this.onEnd = null;
    // The buffers handed over: first word, buffer, start time (for the tests).
    this.scheduled = [];
  }

  ensureContext() {
    if (this.context === null) {
      this.context = new AudioContext({ sampleRate, latencyHint: 'interactive' });
    }
    return this.context;
  }

  // Plays `pcm` (the data chunk's bytes) from word `fromWord` to its end.
  // `firstWord` is the song's word of pcm's first (a practice range starts
  // later in the song); with `loop`, the words from `firstWord` on follow
  // the end again and again, with no gap at the seam.
  async start(pcm, fromWord, onEnd, { firstWord = 0, loop = false } = {}) {
    this.stop();
    const context = this.ensureContext();
    if (context.state !== 'running') {
      await context.resume();
    }
    this.pcm = pcm;
    this.firstWord = firstWord;
    this.totalWords = firstWord + pcm.length / 2; // the song's word after the last
    this.loop = loop && pcm.length > 0;
    this.fromWord = fromWord;
    this.nextWord = fromWord;
    this.queuedWords = 0; // words handed over since the start
    this.onEnd = onEnd;
    this.scheduled = [];
    // A little room for the first buffer to get there in time.
    this.startTime = context.currentTime + 0.05;
    this.playing = true;
    this.topUp();
    this.timer = setInterval(() => this.topUp(), topUpEveryMs);
  }

  topUp() {
    if (!this.playing) {
      return;
    }
    const context = this.context;
    if (!this.loop && this.heardWords() >= this.totalWords) {
      const onEnd = this.onEnd;
      this.stop();
      if (onEnd) onEnd();
      return;
    }
    const horizon = context.currentTime + aheadSeconds;
    while (this.timeOf(this.queuedWords) < horizon) {
      if (this.nextWord >= this.totalWords) {
        if (!this.loop) break;
        this.nextWord = this.firstWord;
      }
      const count = Math.min(chunkWords, this.totalWords - this.nextWord);
      const buffer = context.createBuffer(2, count, sampleRate);
      const left = buffer.getChannelData(0);
      const right = buffer.getChannelData(1);
      const base = (this.nextWord - this.firstWord) * 2;
      for (let i = 0; i < count; i += 1) {
        left[i] = sampleValue(this.pcm[base + 2 * i]);
        right[i] = sampleValue(this.pcm[base + 2 * i + 1]);
      }
      const source = context.createBufferSource();
      source.buffer = buffer;
      source.connect(context.destination);
      const at = this.timeOf(this.queuedWords);
      source.start(at);
      source.onended = () => {
        this.sources = this.sources.filter((s) => s !== source);
      };
      this.sources.push(source);
      this.scheduled.push({ word: this.nextWord, buffer, at });
      if (this.scheduled.length > 64) this.scheduled.shift();
      this.nextWord += count;
      this.queuedWords += count;
    }
  }

  // When the word `queued` words after the start sounds: every buffer starts
  // where the one before ends, at the seam of a loop too.
  timeOf(queued) {
    return this.startTime + queued / sampleRate;
  }

  // The word being heard now (the start word before the sound has begun).
  heardWords() {
    if (!this.playing) {
      return 0;
    }
    const elapsed = Math.floor(Math.max(0, this.context.currentTime - this.startTime) * sampleRate);
    const firstPass = this.totalWords - this.fromWord;
    if (!this.loop || elapsed < firstPass) {
      return Math.min(this.totalWords, this.fromWord + elapsed);
    }
    return this.firstWord + ((elapsed - firstPass) % (this.totalWords - this.firstWord));
  }

  stop() {
    this.playing = false;
    if (this.timer !== null) {
      clearInterval(this.timer);
      this.timer = null;
    }
    for (const source of this.sources) {
      source.onended = null;
      try {
        source.stop();
      } catch {
        // not started yet: nothing to stop
      }
      source.disconnect();
    }
    this.sources = [];
    this.pcm = null; // a long sound is large: it goes with the playing
  }
}
