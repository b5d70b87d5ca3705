// What the page shows for its address's fragment, under node, with a page
// that records what it is asked to show.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import zlib from 'node:zlib';
import { LinkOpener } from '../../../web/src/link_opening.js';

const fragmentOf = (text) => `s=${zlib.deflateRawSync(Buffer.from(text)).toString('base64url')}`;

function recordingPage() {
  const calls = [];
  return {
    calls,
    showShared: (text) => calls.push(['shared', text]),
    showOwnText: (notice) => calls.push(['own', notice]),
    linkRead: (read) => calls.push(['read', read]),
  };
}

const instead = 'Your last text is shown instead.';
const unreadable = `This link does not hold a score that can be read (it may have been cut short). ${instead}`;
const tooLarge = `This link holds more than 1 MiB of text, more than any score. ${instead}`;

test('a score, a link that does not decode, a fragment without a score', async () => {
  const tooMuch = `s=${zlib.deflateRawSync(Buffer.alloc((1 << 20) + 1, 'Q')).toString('base64url')}`;
  const cases = [
    [fragmentOf('Q 0 2 4 M'), [['read', true], ['shared', 'Q 0 2 4 M']]],
    ['', [['own', '']]],
    ['top', [['own', '']]],
    [
      fragmentOf('Q 0 2 4 M').slice(0, 6),
      [
        ['own', unreadable],
        ['read', false],
      ],
    ],
    [
      tooMuch,
      [
        ['own', tooLarge],
        ['read', false],
      ],
    ],
  ];
  for (const [fragment, calls] of cases) {
    const page = recordingPage();
    await new LinkOpener(page).open(fragment);
    assert.deepEqual(page.calls, calls, fragment.slice(0, 20));
  }
});

test('the latest fragment wins over one still decoding', async () => {
  const page = recordingPage();
  const opener = new LinkOpener(page);
  const first = opener.open(fragmentOf('the first'));
  const second = opener.open(fragmentOf('the second'));
  await Promise.all([first, second]);
  assert.deepEqual(page.calls, [['read', true], ['shared', 'the second']]);
  // Each opener counts its own: another page's does not overtake this one.
  const other = recordingPage();
  const late = opener.open(fragmentOf('mine'));
  await new LinkOpener(other).open(fragmentOf('theirs'));
  await late;
  assert.deepEqual(page.calls.slice(2), [['read', true], ['shared', 'mine']]);
});
