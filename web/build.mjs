// Bundles the page into a folder of static files:
//   node web/build.mjs ENGINE OUT
// ENGINE is the engine module from the emscripten build
// (build-web-engine/quintora_engine.mjs), OUT the folder to fill (build-web).
// OUT gets index.html, app.js (the page: the editor, the engine's loader
// and the examples in one classic script, so that it also runs from a local
// folder), quintora_engine.wasm (the engine, compiled while it streams in),
// reference.js (the language reference, loaded when the help opens),
// style.css, sw.js (the offline cache), quintora_engine_wasm.js (the
// engine's bytes for a page opened from the disk, where nothing is fetched),
// and quintora.js with quintora_engine.mjs for whoever embeds the engine in
// a page of their own.
import { build } from 'esbuild';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { writeServiceWorker } from './offline_cache.mjs';
import { referenceHtml } from './reference.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.dirname(here);
const [engine, out] = process.argv.slice(2).map((p) => path.resolve(p));
if (!engine || !out) {
  console.error('usage: node web/build.mjs ENGINE OUT');
  process.exit(1);
}

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });

// An example's title: its first comment line up to the colon or the
// bracket that ends the name ("/ Minuet in G (BWV ...": "Minuet in G").
function titleOf(text, name) {
  const first = text.split('\n', 1)[0];
  if (!first.startsWith('/')) throw new Error(`examples/${name}: the first line is not a comment with its title`);
  const title = first.slice(1).split(/:| \(/, 1)[0].trim();
  if (title === '') throw new Error(`examples/${name}: the first comment line has no title`);
  return title;
}

// The examples, in the menu's order (by file name), each with its title.
function examples() {
  const dir = path.join(root, 'examples');
  return fs
    .readdirSync(dir)
    .filter((name) => name.endsWith('.qnt'))
    .sort()
    .map((name) => {
      const text = fs.readFileSync(path.join(dir, name), 'latin1');
      return { name: name.replace(/\.qnt$/, ''), title: titleOf(text, name), text };
    });
}

const inputs = {
  name: 'quintora-inputs',
  setup(b) {
    b.onResolve({ filter: /^\.\/quintora_engine\.mjs$/ }, () => ({ path: engine }));
    b.onResolve({ filter: /^quintora:examples$/ }, () => ({
      path: 'examples',
      namespace: 'quintora',
    }));
    b.onLoad({ filter: /.*/, namespace: 'quintora' }, () => ({
      contents: `export default ${JSON.stringify(examples())};`,
      loader: 'js',
    }));
  },
};

await build({
  entryPoints: [path.join(here, 'src', 'app.js')],
  bundle: true,
  format: 'iife',
  minify: true,
  target: 'es2020',
  outfile: path.join(out, 'app.js'),
  plugins: [inputs],
  logLevel: 'warning',
  // The engine's loader asks for its own address; the page's copy is told
  // where the wasm is (quintora.js).
  logOverride: { 'empty-import-meta': 'silent' },
});

fs.copyFileSync(path.join(here, 'index.html'), path.join(out, 'index.html'));
fs.copyFileSync(path.join(here, 'style.css'), path.join(out, 'style.css'));
fs.copyFileSync(path.join(here, 'src', 'quintora.js'), path.join(out, 'quintora.js'));
fs.copyFileSync(engine, path.join(out, 'quintora_engine.mjs'));
const wasm = fs.readFileSync(engine.replace(/\.mjs$/, '.wasm'));
fs.writeFileSync(path.join(out, 'quintora_engine.wasm'), wasm);
fs.writeFileSync(
  path.join(out, 'quintora_engine_wasm.js'),
  `globalThis.quintoraEngineWasm = ${JSON.stringify(wasm.toString('base64'))};\n`,
);
// The language reference as HTML, for the help panel (reference.mjs).
const reference = referenceHtml(fs.readFileSync(path.join(root, 'docs', 'language.md'), 'utf8'));
fs.writeFileSync(path.join(out, 'reference.js'), `globalThis.quintoraReference = ${JSON.stringify(reference)};\n`);
// Last, once the files it caches are in place.
writeServiceWorker(out);

for (const name of fs.readdirSync(out).sort()) {
  console.log(`${name}: ${fs.statSync(path.join(out, name)).size} bytes`);
}
