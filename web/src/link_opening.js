// What the page shows for the fragment of its address, when it opens and
// each time the fragment changes (a link opened in the tab that already shows
// the page, or a step back through the tab's history): the score of the link;
// for a link that cannot be read, the person's last text and a notice that
// says why; with no score in the fragment, the last text. Nothing typed is
// lost: the stored text changes only when the person edits, and a link that
// shows another score offers one click back to it.
import { ScoreTooLarge, carriesScore, decodeScore, maxTextBytes } from './share.js';

let opening = 0; // the latest fragment wins over one still decoding

function noticeFor(error) {
  const why =
    error instanceof ScoreTooLarge
      ? `This link holds more than ${maxTextBytes / (1 << 20)} MiB of text, more than any score.`
      : 'This link does not hold a score that can be read (it may have been cut short).';
  return `${why} Your last text is shown instead.`;
}

// `page` is what the page lends: storedText() (the last text typed, or
// null), loadText(text, name), showOwnText() (the last text typed, else the
// first example) and showNotice(text, action).
export async function openFragment(fragment, page) {
  const serial = ++opening;
  if (!carriesScore(fragment)) {
    page.showOwnText();
    page.showNotice('');
    return;
  }
  let shared;
  try {
    shared = await decodeScore(fragment);
  } catch (error) {
    if (serial !== opening) return;
    page.showOwnText();
    page.showNotice(noticeFor(error));
    document.body.dataset.linkFailed = 'yes';
    return;
  }
  if (serial !== opening) return;
  delete document.body.dataset.linkFailed;
  const stored = page.storedText();
  page.loadText(shared, 'shared');
  // The person's own text stays where it was until they edit this one;
  // until then, one click brings it back.
  if (stored !== null && stored !== shared) {
    page.showNotice('This is the score from the link.', {
      label: 'Back to your last text',
      run: () => {
        page.loadText(stored, 'score');
        page.showNotice('');
      },
    });
  } else {
    page.showNotice('');
  }
}
