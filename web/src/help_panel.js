// The help panel: the page's keys, what the editor shows, and the language
// reference (docs/language.md, made into HTML when the page is bundled, in
// reference.js beside the page: loaded when the help first opens, and kept
// by the offline cache). Opened by its button, by ? where no text is typed and by F1
// anywhere; Esc or Close closes it (a modal dialog: the focus stays inside
// while it is open and goes back where it was).
import { scriptValue } from './quintora.js';
import { opensHelp, pageKeys } from './help_text.js';
import { keys as rollKeys } from './roll_frame.js';

const editorHelp = [
  'A fault is underlined in red with its error, what to write instead beside it, and a red dot in the gutter; Play waits until it is mended.',
  'A warning (W1 to W14: a score that compiles but rarely sounds as meant) is underlined with amber dots, marked ▲ in the gutter and listed beside the editor with what to write instead; it plays as written.',
  'Resting the pointer on a note tells its name, pitch, length, voice, measure and when it is heard; on a command, what it does with its argument; on R and its id, the part it replays. F2 tells the same of the place at the cursor.',
  'Note names shows each note’s name behind it.',
  'Ctrl+Space offers the commands with their arguments, the degrees with their names in the key in force, and a measure of five voices.',
];

export class HelpPanel {
  // The panel in `doc`: the dialog #help, its body #help-body, its Close
  // button #help-close, opened by #help-open.
  constructor(doc) {
    this.doc = doc;
    this.dialog = doc.getElementById('help');
    this.body = doc.getElementById('help-body');
    this.filled = false;
    doc.getElementById('help-open').addEventListener('click', () => this.open());
    doc.getElementById('help-close').addEventListener('click', () => this.close());
    doc.addEventListener('keydown', (event) => {
      if (this.isOpen() || !opensHelp(event, this.typingIn(event.target))) return;
      event.preventDefault();
      this.open();
    });
    // The reference's own links lead to its headings, inside the panel (the
    // page's address holds the score's link and stays as it is).
    this.body.addEventListener('click', (event) => {
      const link = event.target.closest('a[href^="#"]');
      if (link === null) return;
      event.preventDefault();
      this.doc.getElementById(link.getAttribute('href').slice(1))?.scrollIntoView();
    });
  }

  // Whether the focus is where a key is text: the editor or a field.
  typingIn(target) {
    const inside = target instanceof this.doc.defaultView.Element;
    return inside && target.closest('.cm-editor, input, textarea, select') !== null;
  }

  isOpen() {
    return this.dialog.open;
  }

  fill() {
    if (this.filled) return;
    this.filled = true;
    const doc = this.doc;
    const section = (title) => {
      const heading = doc.createElement('h2');
      heading.textContent = title;
      this.body.append(heading);
    };
    const keyTable = (rows) => {
      const box = doc.createElement('div');
      box.className = 'table-box';
      const table = doc.createElement('table');
      table.className = 'help-keys';
      for (const [keys, what] of rows) {
        const row = table.insertRow();
        const key = doc.createElement('th');
        key.scope = 'row';
        key.textContent = keys;
        row.append(key);
        row.insertCell().textContent = what;
      }
      box.append(table);
      this.body.append(box);
    };
    section('Keys');
    keyTable(pageKeys);
    section('Keys of the piano roll (when it has the focus)');
    keyTable(rollKeys);
    section('What the editor shows');
    const list = doc.createElement('ul');
    for (const line of editorHelp) {
      const item = doc.createElement('li');
      item.textContent = line;
      list.append(item);
    }
    this.body.append(list);
    const text = doc.createElement('div');
    text.className = 'help-reference';
    text.textContent = 'The language reference is on its way…';
    this.body.append(text);
    this.reference = scriptValue('reference.js', 'quintoraReference').then(
      (html) => {
        text.innerHTML = html; // made from the project's own docs/language.md at build time
      },
      () => {
        text.textContent = 'The language reference could not be loaded: it comes with the page once it is online.';
      },
    );
  }

  open() {
    this.fill();
    if (!this.dialog.open) this.dialog.showModal();
  }

  close() {
    this.dialog.close();
  }
}
