// What the page keeps in the browser's local storage, for as long as the
// browser keeps the site's data: the text as the person last edited it (it
// comes back when the page is opened again) and their own text before it,
// the last one that an example, a file or a link took the place of.
//
// The storage holds about 5 million characters for both. A text that does
// not fit is not stored, and what was stored stays: the last text that fit.
// Nothing stored is overwritten before the text that replaces it has been
// kept elsewhere, so a refusal never loses a text.
const textKey = 'quintora.text';
const ownKey = 'quintora.lastOwn';

// The browser's storage, or null where the page may not use it (storage
// switched off, a private mode that refuses it).
function localStorageOrNull() {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

function read(storage, key) {
  try {
    return storage === null ? null : storage.getItem(key);
  } catch {
    return null;
  }
}

export class TextStore {
  constructor(storage = localStorageOrNull()) {
    this.storage = storage;
    // Set when the page has put a text in the editor: the next edit starts a
    // new text, and the stored one moves aside first.
    this.moveAside = false;
  }

  // The text as last edited, or null.
  text() {
    return read(this.storage, textKey);
  }

  // The person's own text before it, or null.
  lastOwn() {
    return read(this.storage, ownKey);
  }

  // The page (not the person) has put another text in the editor.
  replaced() {
    this.moveAside = true;
  }

  // Keeps `text`, the editor's text after an edit. Gives null once it is
  // stored, else why it is not, in one line.
  save(text) {
    if (this.storage === null) {
      return 'This browser keeps no text for this page (its storage is off): a reload loses this text.';
    }
    const tooLong =
      `This text (${text.length.toLocaleString('en')} characters) does not fit in the browser's ` +
      'storage, so it is not kept: a reload brings back the last text that did.';
    if (this.moveAside) {
      const before = this.text();
      if (before !== null && before !== text && !this.write(ownKey, before)) return tooLong;
      this.moveAside = false;
    }
    return this.write(textKey, text) ? null : tooLong;
  }

  write(key, value) {
    try {
      this.storage.setItem(key, value);
      return true;
    } catch {
      // Past the quota (or refused): what was stored under the key stays.
      return false;
    }
  }
}
