// What a screen reader is told, under node, with the clock in the test's hand.
import assert from 'node:assert/strict';
import { mock, test } from 'node:test';
import { Announcer } from '../../../web/src/announce.js';

test('a state is said once it has lasted, and only when it changed', (t) => {
  mock.timers.enable({ apis: ['setTimeout'] });
  t.after(() => mock.timers.reset());
  const region = { textContent: '' };
  const announcer = new Announcer(region, 800);
  announcer.state('compiles', 'compiles: 0:53');
  mock.timers.tick(1000);
  assert.equal(region.textContent, '', 'the first state is known already');

  announcer.state('fault', 'line 2: error 2');
  mock.timers.tick(799);
  assert.equal(region.textContent, '', 'not while typing goes on');
  announcer.state('fault', 'line 2: error 3');
  mock.timers.tick(800);
  assert.equal(region.textContent, 'line 2: error 3', 'the words of the last check');

  region.textContent = '';
  announcer.state('fault', 'line 2: error 4');
  mock.timers.tick(1000);
  assert.equal(region.textContent, '', 'the same state is not said again');
  // A fault mended and made again before the pause: nothing to say.
  announcer.state('compiles', 'compiles');
  mock.timers.tick(100);
  announcer.state('fault', 'line 2: error 2');
  mock.timers.tick(1000);
  assert.equal(region.textContent, '');

  announcer.say('Playing from 0:00 of 0:53');
  assert.equal(region.textContent, 'Playing from 0:00 of 0:53', 'said at once');
});
