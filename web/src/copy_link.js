// Copy link: the link of the text goes to the clipboard. A link too long to
// share (share.js says how long) is not given out: the notice says so and
// offers the score's file instead.
import { saveFile } from './save_file.js';
import { maxLinkLength, maxTextBytes } from './share.js';

function tooLong(link) {
  if (link.href === null) {
    const mebibytes = maxTextBytes / (1 << 20);
    return `This score holds more than ${mebibytes} MiB of text, more than a link may carry`;
  }
  const length = link.href.length.toLocaleString('en');
  const most = maxLinkLength.toLocaleString('en');
  return (
    `This score makes a link of ${length} characters, too long to share ` +
    `(a browser shows links of at most ${most})`
  );
}

// `link` is share.js's linkOf of the text, `name` the score's name without
// its extension.
export async function copyLink(link, name, showNotice) {
  if (!link.fits) {
    showNotice(`${tooLong(link)}: share its file instead.`, {
      label: `Download ${name}.qnt`,
      run: () => saveFile(new TextEncoder().encode(link.text), `${name}.qnt`, 'text/plain'),
    });
    return;
  }
  try {
    await navigator.clipboard.writeText(link.href);
    showNotice('The link to this score is in the clipboard (and in the address bar).');
  } catch {
    showNotice('The link to this score is in the address bar: copy it from there.');
  }
}
