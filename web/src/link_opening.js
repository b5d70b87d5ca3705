// What the page shows for the fragment of its address, when it opens and
// each time the fragment changes (a link opened in the tab that already shows
// the page, or a step back through the tab's history): the score of the link;
// for a link that cannot be read, the person's own text and a notice that
// says why; with no score in the fragment, their own text. The page says what
// showing each means for the texts it keeps.
import { ScoreTooLarge, carriesScore, decodeScore, maxTextBytes } from './share.js';

function noticeFor(error) {
  const why =
    error instanceof ScoreTooLarge
      ? `This link holds more than ${maxTextBytes / (1 << 20)} MiB of text, more than any score.`
      : 'This link does not hold a score that can be read (it may have been cut short).';
  return `${why} Your last text is shown instead.`;
}

export class LinkOpener {
  // `page` lends showShared(text), for the score of a link, showOwnText(notice),
  // for the person's own text with a notice ('' for none), and linkRead(read),
  // told whether a link that claims a score gave one.
  constructor(page) {
    this.page = page;
    this.opening = 0; // the latest fragment wins over one still decoding
  }

  // Shows what `fragment` (without "#") calls for.
  async open(fragment) {
    const serial = ++this.opening;
    if (!carriesScore(fragment)) {
      this.page.showOwnText('');
      return;
    }
    let shared;
    try {
      shared = await decodeScore(fragment);
    } catch (error) {
      if (serial !== this.opening) return;
      this.page.showOwnText(noticeFor(error));
      this.page.linkRead(false);
      return;
    }
    if (serial !== this.opening) return;
    this.page.linkRead(true);
    this.page.showShared(shared);
  }
}
