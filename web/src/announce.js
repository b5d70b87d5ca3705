// What a screen reader is told: one visually hidden live region that speaks
// only what a person needs to hear (the sound started or stopped, a fault
// appeared or went away, a notice), never the ticking time or the message
// that changes with every keystroke.
export class Announcer {
  // `region` is the live region; a state change is spoken once the edits
  // have paused for `settleMs`, and only if it still differs then.
  constructor(region, settleMs = 800) {
    this.region = region;
    this.settleMs = settleMs;
    this.spokenState = null;
    this.timer = null;
  }

  // Says `text` now.
  say(text) {
    this.region.textContent = text;
  }

  // The score's state after a check, e.g. 'fault' or 'compiles', with the
  // words for it. The first state is taken as known; a later one is said
  // when it has lasted `settleMs` and differs from the one said last.
  state(state, text) {
    clearTimeout(this.timer);
    if (this.spokenState === null) {
      this.spokenState = state;
      return;
    }
    if (state === this.spokenState) return;
    this.timer = setTimeout(() => {
      this.spokenState = state;
      this.say(text);
    }, this.settleMs);
  }
}
