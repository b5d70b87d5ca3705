// Writes the service worker of a built folder (OUT/sw.js, from web/sw.js):
// the files it caches and the name of its cache, a digest of all of them, so
// that a build that changes any one of them makes a new worker. build.mjs
// calls it last; the browser tests call it again after changing a built
// file, as a rebuild would.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// What the page needs to open and play, and what it loads later (the
// served page's parts, app-*.mjs, and the help's reference): all of it at
// once. './' is index.html as servers give it.
export function writeServiceWorker(out) {
  const modules = fs.readdirSync(out).filter((name) => /^app(-.*)?\.mjs$/.test(name)).sort();
  const cachedFiles = ['index.html', ...modules, 'style.css', 'quintora_engine.wasm', 'reference.js'];
  const digest = crypto.createHash('sha256');
  for (const name of cachedFiles) {
    const bytes = fs.readFileSync(path.join(out, name));
    digest.update(`${name}\0${bytes.length}\0`).update(bytes);
  }
  const buildId = digest.digest('hex').slice(0, 16);
  const files = ['./', ...cachedFiles.map((name) => `./${name}`)];
  const template = fs.readFileSync(path.join(here, 'sw.js'), 'utf8');
  const worker = template
    .replace("'BUILD_ID'", JSON.stringify(buildId))
    .replace("['FILES']", JSON.stringify(files));
  fs.writeFileSync(path.join(out, 'sw.js'), worker);
}
