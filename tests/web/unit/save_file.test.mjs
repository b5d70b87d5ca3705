// The one way the page hands a file over (the WAV, a score's own file),
// under node, with a document that records what is done to it.
import assert from 'node:assert/strict';
import { mock, test } from 'node:test';
import { saveFile } from '../../../web/src/save_file.js';

test('a link to the bytes is clicked once, removed, and the bytes let go later', async (t) => {
  const clicked = [];
  const body = { children: [], append: (a) => body.children.push(a) };
  globalThis.document = {
    body,
    createElement: (tag) => {
      const a = {
        tag,
        click: () => clicked.push({ href: a.href, download: a.download, inBody: body.children.includes(a) }),
        remove: () => body.children.splice(body.children.indexOf(a), 1),
      };
      return a;
    },
  };
  mock.timers.enable({ apis: ['setTimeout'] });
  const revoked = [];
  mock.method(URL, 'revokeObjectURL', (url) => revoked.push(url));
  t.after(() => {
    mock.timers.reset();
    mock.restoreAll();
    delete globalThis.document;
  });

  const bytes = new Uint8Array([82, 73, 70, 70, 0, 255]);
  saveFile(bytes, 'ode_to_joy.wav', 'audio/wav');
  assert.equal(clicked.length, 1);
  const [{ href, download, inBody }] = clicked;
  assert.deepEqual([download, inBody, body.children.length], ['ode_to_joy.wav', true, 0]);
  const blob = await (await import('node:buffer')).resolveObjectURL(href);
  assert.equal(blob.type, 'audio/wav');
  assert.deepEqual(new Uint8Array(await blob.arrayBuffer()), bytes);
  assert.deepEqual(revoked, [], 'kept while the browser takes it');
  mock.timers.tick(10000);
  assert.deepEqual(revoked, [href]);
});
