// Where the editor's text came from and the person's last own text, under
// node: what is kept one choice away and what a download is named.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TextOrigin } from '../../../web/src/text_origin.js';

test('an example over the person\'s text keeps it; over an example it does not', () => {
  const origin = new TextOrigin();
  assert.equal(origin.put('', 'mine', 'score', 'own'), false, 'the stored text is theirs');
  assert.equal(origin.isOwn('mine'), true);
  assert.equal(origin.put('mine', 'ode', 'ode_to_joy', 'example'), true);
  assert.equal(origin.lastOwn, 'mine');
  assert.equal(origin.offersLast('ode'), true);
  assert.equal(origin.isOwn('ode'), false, 'an example as it came is not theirs');
  assert.equal(origin.put('ode', 'twinkle', 'twinkle', 'example'), false);
  assert.equal(origin.lastOwn, 'mine', 'the last own text stays');
  // Edited, the example is theirs: a link over it keeps the edit.
  assert.equal(origin.isOwn('twinkle, edited'), true);
  assert.equal(origin.put('twinkle, edited', 'shared', 'shared', 'link'), true);
  assert.equal(origin.lastOwn, 'twinkle, edited');
  // The same text again replaces nothing.
  assert.equal(origin.put('shared', 'shared', 'shared', 'link'), false);
  assert.equal(origin.offersLast('twinkle, edited'), false, 'nothing to offer while it is in the editor');
});

test('a download is named after an example or a link as it came, a file always', () => {
  const cases = [
    // kind, name, the editor's text, the name
    ['example', 'ode_to_joy', 'as it came', 'ode_to_joy'],
    ['example', 'ode_to_joy', 'edited', 'your_text'],
    ['link', 'shared', 'as it came', 'shared'],
    ['link', 'shared', 'edited', 'your_text'],
    ['file', 'my_song', 'as it came', 'my_song'],
    ['file', 'my_song', 'edited', 'my_song'],
    ['own', 'score', 'as it came', 'your_text'],
    ['other', 'long', 'as it came', 'long'],
  ];
  for (const [kind, name, current, expected] of cases) {
    const origin = new TextOrigin();
    origin.put('', 'as it came', name, kind);
    assert.equal(origin.downloadName(current), expected, `${kind}, ${current}`);
  }
  assert.equal(new TextOrigin().downloadName(''), 'score', 'before any text');
});
