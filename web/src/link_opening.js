// What the page shows for the fragment of its address, when it opens and
// each time the fragment changes (a link opened in the tab that already shows
// the page, or a step back through the tab's history): the score of the link;
// for a link that cannot be read, the person's own text and a notice that
// says why; with no score in the fragment, their own text. The page says what
// showing each means for the texts it keeps.
import { ScoreTooLarge, carriesScore, decodeScore, maxTextBytes } from './share.js';

let opening = 0; // the latest fragment wins over one still decoding

function noticeFor(error) {
  const why =
    error instanceof ScoreTooLarge
      ? `This link holds more than ${maxTextBytes / (1 << 20)} MiB of text, more than any score.`
      : 'This link does not hold a score that can be read (it may have been cut short).';
  return `${why} Your last text is shown instead.`;
}

// `page` lends showShared(text), for the score of a link, and
// showOwnText(notice), for the person's own text with a notice ('' for none).
export async function openFragment(fragment, page) {
  const serial = ++opening;
  if (!carriesScore(fragment)) {
    page.showOwnText('');
    return;
  }
  let shared;
  try {
    shared = await decodeScore(fragment);
  } catch (error) {
    if (serial !== opening) return;
    page.showOwnText(noticeFor(error));
    document.body.dataset.linkFailed = 'yes';
    return;
  }
  if (serial !== opening) return;
  delete document.body.dataset.linkFailed;
  page.showShared(shared);
}
