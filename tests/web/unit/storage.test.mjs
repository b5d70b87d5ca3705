// What the page keeps in the browser's storage, under node, with a storage
// of a small quota.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { TextStore } from '../../../web/src/storage.js';

// Local storage's interface, refusing what would take it past `quota`
// characters in all.
function storageOf(quota) {
  const items = new Map();
  return {
    items,
    getItem: (key) => (items.has(key) ? items.get(key) : null),
    setItem(key, value) {
      let used = String(value).length;
      for (const [k, v] of items) if (k !== key) used += v.length;
      if (used > quota) throw new Error('QuotaExceededError');
      items.set(key, String(value));
    },
  };
}

test('the text as last edited, and the own text before it once the page replaced it', () => {
  const store = new TextStore(storageOf(1000));
  assert.equal(store.text(), null);
  assert.equal(store.lastOwn(), null);
  assert.equal(store.save('mine'), null);
  assert.equal(store.save('mine, edited'), null);
  assert.equal(store.lastOwn(), null, 'edits replace the text itself');
  store.replaced();
  assert.equal(store.save('an example, edited'), null);
  assert.deepEqual([store.text(), store.lastOwn()], ['an example, edited', 'mine, edited']);
  assert.equal(store.save('an example, edited more'), null);
  assert.equal(store.lastOwn(), 'mine, edited', 'moved aside once');
  assert.equal(store.save(''), null);
  assert.equal(store.text(), '', 'an empty text is a text');
});

test('a text past the quota is not kept, and nothing stored is lost', () => {
  const store = new TextStore(storageOf(100));
  assert.equal(store.save('x'.repeat(60)), null);
  const refusal = store.save('y'.repeat(101));
  assert.equal(
    refusal,
    "This text (101 characters) does not fit in the browser's storage, so it is not kept: " +
      'a reload brings back the last text that did.',
  );
  assert.equal(store.text(), 'x'.repeat(60));
  // Moving the old text aside would pass the quota: neither is written.
  store.replaced();
  assert.match(store.save('z'.repeat(50)), /does not fit/);
  assert.deepEqual([store.text(), store.lastOwn()], ['x'.repeat(60), null]);
});

test('without storage the page says that a reload loses the text', () => {
  assert.match(new TextStore(null).save('mine'), /storage is off/);
  assert.equal(new TextStore(null).text(), null);
  const refuse = () => {
    throw new Error('SecurityError');
  };
  const refusing = { getItem: refuse, setItem: refuse };
  assert.equal(new TextStore(refusing).text(), null);
  assert.match(new TextStore(refusing).save('mine'), /does not fit/);
});
