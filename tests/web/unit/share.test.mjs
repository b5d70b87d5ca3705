// A score in a link, under node: the fragment's form, the bounds, and what
// does not decode.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import zlib from 'node:zlib';
import {
  ScoreTooLarge,
  carriesScore,
  decodeScore,
  encodeScore,
  linkOf,
  maxLinkLength,
  maxTextBytes,
} from '../../../web/src/share.js';

const fragmentOf = (bytes) => `s=${zlib.deflateRawSync(bytes).toString('base64url')}`;

test('a text goes through its fragment unchanged, and the fragment is raw deflate in base64url', async () => {
  for (const text of ['', 'Q 0 2 4 M', '/ é ü 🎵\nQ 0 2 M1 / ß\n', 'x'.repeat(100000)]) {
    const fragment = await encodeScore(text);
    assert.ok(carriesScore(fragment));
    assert.match(fragment, /^s=[A-Za-z0-9_-]*$/);
    const bytes = zlib.inflateRawSync(Buffer.from(fragment.slice(2), 'base64url'));
    assert.equal(bytes.toString('utf8'), text);
    assert.equal(await decodeScore(fragment), text);
    assert.equal(await decodeScore(fragmentOf(Buffer.from(text))), text, 'a link made elsewhere');
  }
  assert.equal(carriesScore(''), false);
  assert.equal(carriesScore('top'), false);
});

test('a fragment that is cut short, not base64url or not UTF-8 does not decode', async () => {
  const whole = fragmentOf(Buffer.from('Q 0 2 4 M '.repeat(50)));
  for (const fragment of [whole.slice(0, 20), `${whole}@`, fragmentOf(Buffer.from([0x51, 0xff, 0xfe])), 'top']) {
    await assert.rejects(decodeScore(fragment), (error) => !(error instanceof ScoreTooLarge), fragment);
  }
});

test('a link holds at most 1 MiB of text', async () => {
  const at = Buffer.alloc(maxTextBytes, 'Q 0 2 4 M\n');
  assert.equal((await decodeScore(fragmentOf(at))).length, maxTextBytes);
  await assert.rejects(decodeScore(fragmentOf(Buffer.alloc(maxTextBytes + 1, 'Q'))), ScoreTooLarge);
});

test('the link of a text fits when it is no longer than a browser shows', async () => {
  const base = 'https://example.org/quintora/';
  const short = await linkOf('Q 0 2 4 M', `${base}#s=old`);
  assert.equal(short.base, base);
  assert.ok(short.fits);
  assert.equal(short.href, `${base}#${await encodeScore('Q 0 2 4 M')}`);
  // Random letters hardly deflate: a link about as long as their text.
  let random = '';
  for (let x = 2026; random.length < 50000; ) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    random += String.fromCharCode(65 + ((x >>> 0) % 26));
  }
  const long = await linkOf(random, base);
  assert.ok(long.href.length > maxLinkLength);
  assert.equal(long.fits, false);
  const huge = await linkOf('x'.repeat(maxTextBytes + 1), base);
  assert.deepEqual([huge.href, huge.fits, huge.base], [null, false, base]);
});
