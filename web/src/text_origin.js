// Where the editor's text came from, and the person's own text that is not
// in it. An edit makes any text the person's own; the page keeps their last
// own text one choice away when an example, a file or a link takes its place.
export class TextOrigin {
  constructor() {
    // 'own' (the person's: the stored text, or their last text brought
    // back), 'example', 'file', 'link' or 'other'; `text` is the text as it came.
    this.kind = 'other';
    this.name = 'score';
    this.text = '';
    // The person's own text that is not in the editor, to go back to; null
    // when there is none.
    this.lastOwn = null;
  }

  // Whether the editor, holding `current`, holds the person's own text:
  // theirs, or edited.
  isOwn(current) {
    return this.kind === 'own' || current !== this.text;
  }

  // `text` takes the place of `current` in the editor (`kind` as above). The
  // person's own text it replaces becomes their last text; gives whether it did.
  put(current, text, name, kind) {
    const replaced = kind !== 'own' && this.isOwn(current) && current !== text;
    if (replaced) this.lastOwn = current;
    this.kind = kind;
    this.name = name;
    this.text = text;
    return replaced;
  }

  // Whether there is a last text to offer while the editor holds `current`.
  offersLast(current) {
    return this.lastOwn !== null && this.lastOwn !== current;
  }

  // The name of a download of `current` (without its extension): an
  // example's or a link's while the text is as it came, an opened file's also
  // after edits (it is the person's file), else "your_text", as the Examples
  // menu names it.
  downloadName(current) {
    if (this.kind === 'file') return this.name;
    return this.kind !== 'own' && current === this.text ? this.name : 'your_text';
  }
}
