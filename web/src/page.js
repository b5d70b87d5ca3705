// The page: an editor that checks the score on every edit, the player's
// console, Play / Stop, the WAV and MIDI downloads and the link that carries the score,
// the language server's help in the editor (score_help.js, help_panel.js), and
// under the editor the piano roll with the loop, solo and mute it plays with.
// All its state is in the Page a start makes, so a test can reach it.
import { Annotation, StateEffect } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import examples from 'quintora:examples';
import { check, midiFile, render, sampleRate, wavFile } from './quintora.js';
import { Player } from './player.js';
import { linkOf } from './share.js';
import { LinkOpener } from './link_opening.js';
import { copyLink } from './copy_link.js';
import { TextStore } from './storage.js';
import { Announcer } from './announce.js';
import { createEditor, loadLater } from './editor.js';
import { setError, setPlaying } from './decorations.js';
import { bytesOf } from './positions.js';
import { clock } from './clock.js';
import { checkedState, checkedText, statusText } from './status_text.js';
import { measureAt, measureRanges, startWordAt } from './timeline.js';
import { TextOrigin } from './text_origin.js';
import { saveFile } from './save_file.js';
import { renderPractice } from './quintora.js';
import { Practice, measureNumberAt } from './practice.js';
import { rollFrame } from './roll_frame.js';
import { analyzeText, scoreHelp, showFindings } from './score_help.js';
import { errorHint } from './help_text.js';
import { HelpPanel } from './help_panel.js';

const loading = Annotation.define(); // text put in by the page, not typed
// After the person scrolled or typed in the editor, the text is left where
// they put it for this long.
const followAfterMs = 3000;

export class Page {
  // The page in `doc` (the document of index.html): the editor in place and
  // every control wired. start() then opens what the address asks for.
  constructor(doc = document) {
    this.doc = doc;
    this.store = new TextStore();
    this.announcer = new Announcer(this.$('announce'));
    this.player = new Player();
    this.origin = new TextOrigin();
    this.links = new LinkOpener(this);
    this.checked = null; // the last check: { text, result }
    this.compiled = null; // the last check that compiled: { text, result }
    this.rendered = null; // the last render: { text, result }
    this.checkSerial = 0;
    this.checkQueued = false;
    this.shown = new Promise((resolve) => (this.firstShown = resolve)); // the first check shown
    this.playing = null; // { result, text, ranges, shown } while the sound runs
    this.statusTimer = null;
    this.fragmentTimer = null;
    this.lastHandled = -Infinity; // when the person last scrolled or typed in the editor
    this.view = createEditor(this.$('editor'), {
      playFromCursor: () => this.play(true),
      stop: () => this.stop(),
      update: (update) => this.onDocChanged(update),
    });
    this.practice = new Practice(); // the loop, solo and mute of every play
    // The roll's frame takes its place at once; the roll that draws in it
    // (piano_roll.js) comes with the later part (loadRoll).
    this.rollFrame = rollFrame(this.$('roll'));
    this.roll = null;
    this.view.dispatch({ effects: StateEffect.appendConfig.of(scoreHelp) });
    this.help = new HelpPanel(doc);
    this.wire();
  }

  $(id) {
    return this.doc.getElementById(id);
  }

  currentText() {
    return this.view.state.doc.toString();
  }

  // Whether the last check is of the text as it is now.
  settled() {
    return this.checked !== null && this.checked.text === this.currentText();
  }

  // ---- Checking.

  showConsole(result) {
    this.$('console').textContent = new TextDecoder().decode(result.console);
  }

  showMessage(text, isError) {
    const message = this.$('message');
    message.textContent = text;
    message.className = isError ? 'error' : '';
  }

  showChecked(result) {
    this.showConsole(result);
    this.view.dispatch({ effects: setError.of(result.error) });
    // A song too long for memory: its length, when the last check knows it.
    const tooLong = result.error === null && result.status !== 0;
    const known = tooLong && this.settled() ? this.checked.result.totalWords : 0;
    const text = checkedText(result, sampleRate, known);
    this.showMessage(text, result.status !== 0);
    this.announcer.state(checkedState(result), text);
    if (this.playing === null) {
      this.$('status').textContent = result.status === 0 ? statusText(0, result, sampleRate) : '';
    }
    const refused = result.status !== 0;
    this.$('play').disabled = this.$('play-here').disabled = this.$('download').disabled = refused;
    // The MIDI file needs no sound: only a fault stops it.
    this.$('download-midi').disabled = result.error !== null;
  }

  // Checks the text once the edits of this task have reached the editor, and
  // before the browser paints them: the key and its marks come in one frame
  // (a later task would wait for that frame's layout and make one more).
  // Edits made together make one check of the text they leave (the latest
  // text wins), and a later edit overtakes an earlier check.
  recheck() {
    if (this.checkQueued) return;
    this.checkQueued = true;
    queueMicrotask(() => {
      this.checkQueued = false;
      this.checkNow();
    });
  }

  // The player's check of `text`, for whoever needs its map again.
  checkText(text) {
    return check(bytesOf(text));
  }

  async checkNow() {
    const text = this.currentText();
    const serial = ++this.checkSerial;
    const bytes = bytesOf(text);
    // The player's check and the language server's analysis of the same text
    // (without which the check still stands: the help is only help).
    const [result, findings] = await Promise.all([check(bytes), analyzeText(text).catch(() => [])]);
    if (serial !== this.checkSerial) return;
    if (result.error !== null) result.error.hint = errorHint(findings);
    this.checked = { text, result };
    if (result.status === 0) this.compiled = this.checked;
    this.showChecked(result);
    showFindings(this.view, this.$('findings'), text, findings);
    this.roll?.show(text, result);
    this.doc.body.dataset.checked = String(serial);
    this.firstShown();
  }

  async renderText(text) {
    if (this.rendered === null || this.rendered.text !== text) {
      this.rendered = null; // the last sound is let go before the next one is made
      this.rendered = { text, result: await render(bytesOf(text)) };
    }
    return this.rendered.result;
  }

  // ---- Playing.

  updatePlaying() {
    const playing = this.playing;
    if (playing === null) return;
    const heard = this.player.heardWords();
    this.$('status').textContent = statusText(heard, playing.result, sampleRate);
    this.doc.body.dataset.heard = String(heard);
    const measure = measureAt(playing.ranges, heard);
    const unchanged = this.currentText() === playing.text;
    const range = measure !== null && unchanged ? measure : null;
    const key = range === null ? '' : `${range.from}-${range.to}`;
    if (key !== playing.shown) {
      playing.shown = key;
      this.view.dispatch({ effects: setPlaying.of(range) });
      // The text follows the sound, unless the person has just scrolled or
      // typed: then it is left where they put it.
      if (range !== null && performance.now() - this.lastHandled > followAfterMs) this.followText(range.from);
    }
  }

  // Scrolls the editor so that the line of `pos` is in view: when it is not,
  // it becomes the top line, whole (the scroll stops on a line's top edge,
  // also at the end of the text), so no line is cut in half at the top.
  followText(pos) {
    const view = this.view;
    const scroller = view.scrollDOM;
    const offset = view.documentTop - scroller.getBoundingClientRect().top + scroller.scrollTop;
    const block = view.lineBlockAt(pos);
    const top = block.top + offset;
    const shown = scroller.scrollTop;
    if (top >= shown - 0.5 && top + block.height <= shown + scroller.clientHeight + 0.5) return;
    const last = scroller.scrollHeight - scroller.clientHeight;
    scroller.scrollTop = top <= last ? top : view.lineBlockAtHeight(last - offset).top + offset;
  }

  // Whether the text as it is has a fault, as its check found.
  faulty() {
    return this.settled() && this.checked.result.error !== null;
  }

  // A run of `text` refused: its fault as the check showed it, hint and all,
  // when the check is of that text; else what the run says.
  showRefused(result, text) {
    const checked = this.checked !== null && this.checked.text === text && this.checked.result.error !== null;
    this.showChecked(checked ? this.checked.result : result);
  }

  // Plays the song, from the cursor's measure or from measure `fromMeasure`
  // (a number in playing order), with the practice's loop, solo and mute:
  // those through the player's own plan, which mixes only what is heard.
  // A change of the practice while the sound runs (`practiceChange`) plays
  // the last text that compiled when the text has a fault meanwhile.
  async play(fromCursor, fromMeasure = null, practiceChange = false) {
    let text = this.currentText();
    if (this.faulty()) {
      // The fault and its hint stay in the message; Play waits for the mend.
      if (!practiceChange || this.compiled === null) return;
      text = this.compiled.text;
      this.showNotice('Solo, mute and the loop apply to the last text that compiled, until the fault is mended.');
    }
    let measure = fromMeasure;
    if (fromCursor && measure === null) {
      const measures = this.settled() ? this.checked.result.measures : (await check(bytesOf(text))).measures;
      measure = measureNumberAt(measureRanges(text, measures), this.view.state.selection.main.head);
    }
    const options = this.practice.options(measure);
    const result = options === null ? await this.renderText(text) : await renderPractice(bytesOf(text), options);
    if (result.practiceError) {
      this.showMessage(result.practiceError, true);
      return;
    }
    if (result.status !== 0) {
      this.showRefused(result, text);
      return;
    }
    const ranges = measureRanges(text, result.measures);
    const plan = options === null ? null : result.plan;
    const from = plan !== null ? plan.from : fromCursor ? startWordAt(ranges, this.view.state.selection.main.head) : 0;
    this.playing = { result, text, ranges, shown: null };
    this.roll?.pin(text, result);
    this.$('stop').disabled = false;
    this.doc.body.dataset.playing = 'yes';
    const total = result.totalWords;
    this.announcer.say(`Playing from ${clock(from, sampleRate, total)} of ${clock(total, sampleRate)}`);
    const range = plan === null ? {} : { firstWord: plan.from, loop: plan.loop };
    await this.player.start(result.pcm, from, () => this.stop(true), range);
    clearInterval(this.statusTimer);
    this.statusTimer = setInterval(() => this.updatePlaying(), 100);
    this.updatePlaying();
    this.roll?.follow();
  }

  // Stops the sound; `finished` when it ran to its end (a screen reader hears
  // which).
  stop(finished = false) {
    const heardWords = this.player.heardWords();
    this.player.stop();
    if (this.statusTimer !== null) {
      clearInterval(this.statusTimer);
      this.statusTimer = null;
    }
    if (this.playing !== null) {
      const total = this.playing.result.totalWords;
      this.announcer.say(finished ? 'Finished' : `Stopped at ${clock(heardWords, sampleRate, total)}`);
      this.playing = null;
      this.view.dispatch({ effects: setPlaying.of(null) });
      this.roll?.unpin();
    }
    this.$('stop').disabled = true;
    this.doc.body.dataset.playing = 'no';
    if (this.checked !== null && this.checked.result.status === 0) {
      this.$('status').textContent = statusText(0, this.checked.result, sampleRate);
    }
  }

  // ---- Download, examples, link and storage.

  downloadName() {
    return this.origin.downloadName(this.currentText());
  }

  async download() {
    const text = this.currentText();
    const result = await this.renderText(text);
    if (result.status !== 0) {
      this.showRefused(result, text);
      return;
    }
    saveFile(wavFile(result.pcm), `${this.downloadName()}.wav`, 'audio/wav');
  }

  // The MIDI file of the text, from the map of one compilation (no sound).
  async downloadMidi() {
    const text = this.currentText();
    const result = await midiFile(bytesOf(text));
    if (result.status !== 0) {
      this.showRefused(result, text);
      return;
    }
    if (result.midiError !== null) {
      this.showMessage(`No MIDI file: ${result.midiError}`, true);
      return;
    }
    saveFile(result.midi, `${this.downloadName()}.mid`, 'audio/midi');
  }

  ownInEditor() {
    return this.origin.isOwn(this.currentText());
  }

  // Puts a text in the editor (`kind` as in TextOrigin). The person's own
  // text it replaces becomes their last text, one choice away; gives whether
  // it did.
  loadText(text, name, kind = 'other') {
    this.stop();
    const replaced = this.origin.put(this.currentText(), text, name, kind);
    if (kind !== 'own') this.store.replaced();
    const serial = this.checkSerial;
    this.view.dispatch({
      changes: { from: 0, to: this.view.state.doc.length, insert: text },
      selection: { anchor: 0 },
      annotations: loading.of(true),
    });
    // The same text again (an empty one in an empty editor) is no change to
    // the editor, but it is checked all the same.
    if (this.checkSerial === serial && !this.settled()) this.recheck();
    this.offerLastText();
    this.showMenuChoice();
    return replaced;
  }

  // Brings the person's last own text back; the own text in the editor, if
  // any, takes its place as the last text (the two change places).
  backToLastText() {
    const back = this.origin.lastOwn;
    if (back === null) return;
    const here = this.ownInEditor() ? this.currentText() : null;
    this.loadText(back, 'score', 'own');
    // It is the text kept from now on; the stored one moves aside.
    this.store.replaced();
    this.origin.lastOwn = here ?? this.store.lastOwn();
    this.offerLastText();
    this.showNotice(this.store.save(back) ?? '');
  }

  // The Examples menu offers the last text while there is one to go back to.
  offerLastText() {
    const select = this.$('examples');
    let option = select.querySelector('option[value="last-text"]');
    const offer = this.origin.offersLast(this.currentText());
    if (offer && option === null) {
      option = new Option('Your last text', 'last-text');
      select.add(option, 1);
    } else if (!offer && option !== null) {
      option.remove();
    }
  }

  // The Examples menu names what the editor holds: the example as it came,
  // "Your text" once it is the person's own (typed, pasted, edited, or
  // their stored text), and nothing for a file or a link as it came.
  showMenuChoice() {
    const select = this.$('examples');
    const own = this.ownInEditor() && this.origin.kind !== 'file';
    let option = select.querySelector('option[value="your-text"]');
    if (own && option === null) {
      option = new Option('Your text', 'your-text');
      select.add(option, 1);
    } else if (!own && option !== null) {
      option.remove();
    }
    const example = this.origin.kind === 'example' && !own;
    select.value = own ? 'your-text' : example ? this.origin.name : '';
  }

  // After the page put `title` in place of the person's text, says that it is kept.
  noticeKept(title) {
    this.showNotice(`${title} is in the editor; your own text is kept.`, {
      label: 'Back to your last text',
      run: () => this.backToLastText(),
    });
  }

  // A line above the editor; with `action`, a button after the text.
  showNotice(text, action = null) {
    const notice = this.$('notice');
    if (notice.textContent === text && action === null) return;
    if (text !== '') this.announcer.say(text);
    notice.textContent = text;
    if (action !== null) {
      const button = this.doc.createElement('button');
      button.type = 'button';
      button.textContent = action.label;
      button.addEventListener('click', action.run);
      notice.append(' ', button);
    }
    notice.hidden = text === '';
  }

  // The address bar holds the link of the text, or no link when that would be
  // too long to share.
  async updateFragment() {
    const link = await linkOf(this.currentText(), location.href);
    window.history.replaceState(null, '', link.fits ? link.href : link.base);
    return link;
  }

  onDocChanged(update) {
    if (!update.docChanged) return;
    this.rendered = null;
    this.recheck();
    if (!update.transactions.some((tr) => tr.annotation(loading))) {
      // Stored or not, the text is checked; a refusal says why.
      this.showNotice(this.store.save(this.currentText()) ?? '');
      this.offerLastText();
      this.showMenuChoice();
    }
    clearTimeout(this.fragmentTimer);
    this.fragmentTimer = setTimeout(() => this.updateFragment(), 250);
  }

  // A score file from the disk, its bytes read as UTF-8 (the editor holds text).
  async openFile(file) {
    const name = file.name.replace(/\.qnt$/i, '') || 'score';
    // Stored once it is edited, like any text the page puts in.
    if (this.loadText(new TextDecoder().decode(await file.arrayBuffer()), name, 'file')) {
      this.noticeKept(file.name);
    }
  }

  wire() {
    const $ = (id) => this.$(id);
    for (const example of examples) {
      const option = this.doc.createElement('option');
      option.value = example.name;
      option.textContent = example.title;
      $('examples').append(option);
    }
    $('examples').addEventListener('change', (event) => {
      if (event.target.value === 'your-text') return; // the text in the editor
      if (event.target.value === 'last-text') {
        event.target.value = '';
        this.backToLastText();
        return;
      }
      const example = examples.find((e) => e.name === event.target.value);
      if (example === undefined) return;
      import('quintora:examples-texts').then(({ default: texts }) => {
        if (this.loadText(texts[example.name], example.name, 'example')) this.noticeKept(example.title);
      });
    });
    $('play').addEventListener('click', () => this.play(false));
    $('play-here').addEventListener('click', () => this.play(true));
    $('stop').addEventListener('click', () => this.stop());
    $('download').addEventListener('click', () => this.download());
    $('download-midi').addEventListener('click', () => this.downloadMidi());
    $('share').addEventListener('click', async () => {
      const link = await this.updateFragment();
      copyLink(link, this.downloadName(), (text, action) => this.showNotice(text, action));
    });
    $('open').addEventListener('click', () => $('file').click());
    $('file').addEventListener('change', (event) => {
      const [file] = event.target.files;
      if (file) this.openFile(file);
      event.target.value = '';
    });
    for (const type of ['wheel', 'keydown', 'pointerdown', 'touchmove']) {
      const handled = () => (this.lastHandled = performance.now());
      $('editor').addEventListener(type, handled, { passive: true });
    }
    $('editor').addEventListener('dragover', (event) => event.preventDefault());
    $('editor').addEventListener('drop', (event) => {
      const [file] = event.dataTransfer.files;
      if (file) {
        event.preventDefault();
        this.openFile(file);
      }
    });
    // Esc closes the innermost thing open (the offers, the hover at the
    // cursor, the help: each takes the key itself); only else does it stop.
    this.doc.addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && !event.defaultPrevented && !this.help.isOpen()) this.stop();
    });
    // The audio context takes tens of milliseconds to make: it is made at the
    // person's first key or click, so that Play does not wait for it.
    for (const type of ['pointerdown', 'keydown']) {
      this.doc.addEventListener(type, () => this.player.ensureContext(), { once: true, capture: true });
    }
    window.addEventListener('hashchange', () => this.links.open(location.hash.slice(1)));
  }

  // What the page opens with, and shows whenever the fragment changes
  // (link_opening.js decides which): the score of the link, else the person's
  // own text. A link that does not decode loses nothing: the last text stays.
  async start() {
    await this.links.open(location.hash.slice(1));
    // What the first load left out comes once the first check is shown;
    // the page is ready when the editor has it (its keys among it).
    await this.shown;
    await Promise.all([loadLater(this.view).catch(() => {}), this.loadRoll().catch(() => {})]);
    this.doc.body.dataset.ready = 'yes';
  }

  // The roll, drawn in its frame with the last check (and what plays, if
  // anything already does), and the Note names button; until they are there
  // the page shows the check without them.
  async loadRoll() {
    const [{ PianoRoll }, { noteNames, wireNoteNames }] = await Promise.all([
      import('./piano_roll.js'),
      import('./note_names.js'),
    ]);
    if (this.roll !== null) return;
    this.view.dispatch({ effects: StateEffect.appendConfig.of(noteNames) });
    wireNoteNames(this.view, this.$('note-names'));
    this.roll = new PianoRoll(this);
    if (this.checked !== null) this.roll.show(this.checked.text, this.checked.result);
    if (this.playing !== null) {
      this.roll.pin(this.playing.text, this.playing.result);
      this.roll.follow();
    }
  }

  // The score of a link in the editor; the person's own text it replaces, or
  // on a first visit the stored one, is kept one click (or the Examples menu)
  // away.
  showShared(shared) {
    const stored = this.store.text();
    if (!this.loadText(shared, 'shared', 'link') && stored !== null) this.origin.lastOwn = stored;
    this.offerLastText();
    if (this.origin.offersLast(shared)) {
      this.showNotice('This is the score from the link.', {
        label: 'Back to your last text',
        run: () => this.backToLastText(),
      });
    } else {
      this.showNotice('');
    }
  }

  // The person's own text: the editor's if it holds theirs, else the stored
  // one, else on a first visit the first example; `notice` says why ('' for
  // nothing to say).
  showOwnText(notice) {
    if (!this.ownInEditor()) {
      const stored = this.store.text();
      if (stored !== null) this.loadText(stored, 'score', 'own');
      else if (this.currentText() === '') {
        this.loadText(examples[0].text, examples[0].name, 'example');
      }
      this.origin.lastOwn = this.store.lastOwn();
      this.offerLastText();
    }
    this.showNotice(notice);
  }

  // Whether a link that claims a score gave one (the browser tests read it).
  linkRead(read) {
    if (read) delete this.doc.body.dataset.linkFailed;
    else this.doc.body.dataset.linkFailed = 'yes';
  }
}
