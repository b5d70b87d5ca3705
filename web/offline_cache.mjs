// Writes the service worker of a built folder (OUT/sw.js, from web/sw.js),
// named after the files it caches. build.mjs calls it last; the browser tests
// call it again after changing a built file, as a rebuild would.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export function writeServiceWorker(out) {
  const bundle = fs.readFileSync(path.join(out, 'app.js'));
  const buildId = crypto.createHash('sha256').update(bundle).digest('hex').slice(0, 12);
  fs.writeFileSync(
    path.join(out, 'sw.js'),
    fs.readFileSync(path.join(here, 'sw.js'), 'utf8').replace('BUILD_ID', buildId),
  );
}
