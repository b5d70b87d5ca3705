// The page's script: starts the page (page.js) in this document.
import { check, engineMemory, render } from './quintora.js';
import { measureRanges } from './timeline.js';
import { Page } from './page.js';

const page = new Page(document);
// Served over http(s), the page stays usable offline after its first visit
// (opened from the disk it needs nothing of the kind).
if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
  navigator.serviceWorker.register('sw.js').catch(() => {});
}
// For the browser tests: the page and what they call in it.
window.quintoraPage = {
  page,
  view: page.view,
  player: page.player,
  render,
  check,
  engineMemory,
  loadText: (text, name, kind) => page.loadText(text, name, kind),
  stop: () => page.stop(),
  settled: () => page.settled(),
  measureRanges,
};
page.start();
