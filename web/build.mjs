// Bundles the page into a folder of static files:
//   node web/build.mjs ENGINE OUT
// ENGINE is the engine module from the emscripten build
// (build-web-engine/quintora_engine.mjs), OUT the folder to fill (build-web).
// OUT gets index.html, app.mjs and its app-*.mjs (the page served: the
// editor, the engine's loader and the examples as ES modules, completion a
// part loaded once the page is shown), app.js (all of it in one classic
// script, for the page opened from a local folder), quintora_engine.wasm (the engine, compiled while it streams in),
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
    // The menu's names and titles, with the first example's text (a first
    // visit opens it); the texts of all of them in a part of their own,
    // loaded when one is chosen.
    b.onResolve({ filter: /^quintora:examples(-texts)?$/ }, (args) => ({
      path: args.path.slice('quintora:'.length),
      namespace: 'quintora',
    }));
    b.onLoad({ filter: /.*/, namespace: 'quintora' }, (args) => {
      const all = examples();
      const value =
        args.path === 'examples'
          ? all.map(({ name, title }, i) => (i === 0 ? { name, title, text: all[0].text } : { name, title }))
          : Object.fromEntries(all.map(({ name, text }) => [name, text]));
      return { contents: `export default ${JSON.stringify(value)};`, loader: 'js' };
    });
  },
};

// The page twice over. Served, it is ES modules (app.mjs), split where the
// page loads a part later (the editor's keys and completion once the page
// is shown, the examples' texts when one is chosen): the first
// load is the smaller for it. Opened from the disk, where a page may load
// only classic scripts, app.js holds all of it in one script. index.html
// chooses by the address.
const common = {
  entryPoints: [path.join(here, 'src', 'app.js')],
  bundle: true,
  minify: true,
  target: 'es2020',
  plugins: [inputs],
  logLevel: 'warning',
  // The engine's loader asks for its own address; the page's copy is told
  // where the wasm is (quintora.js).
  logOverride: { 'empty-import-meta': 'silent' },
};
await build({ ...common, format: 'iife', outfile: path.join(out, 'app.js') });
await build({
  ...common,
  format: 'esm',
  splitting: true,
  outdir: out,
  entryNames: '[name]',
  chunkNames: 'app-[hash]',
  outExtension: { '.js': '.mjs' },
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
