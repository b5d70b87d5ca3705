// The language reference (docs/language.md) as the HTML of the page's help
// panel, made when the page is bundled (build.mjs), so the page needs no
// network and no markdown at run time. marked (pinned by package-lock.json)
// reads the markdown; what is ours:
// - every heading gets the id its contents link names (GitHub's rule: lower
//   case, spaces to hyphens, other punctuation dropped), prefixed with `ref-`
//   so it cannot meet an id of the page, and the links follow;
// - a link to another file (the manual pages, midi.md) is not in the page:
//   its text stays, the link goes;
// - the HTML comments (the documents' claims for their checker) are dropped;
// - a table is wrapped in a box of its own that scrolls sideways on a narrow
//   screen.
import { Marked } from 'marked';

export const referenceIdPrefix = 'ref-';

// The id GitHub gives a heading of this text.
export function headingSlug(text) {
  return text
    .toLowerCase()
    .replace(/<[^>]*>/g, '')
    .replace(/[^\p{L}\p{N}\s_-]/gu, '')
    .trim()
    .replace(/\s/g, '-');
}

export function referenceHtml(markdown) {
  const marked = new Marked({
    gfm: true,
    renderer: {
      heading({ tokens, depth, text }) {
        const id = referenceIdPrefix + headingSlug(text);
        return `<h${depth} id="${id}">${this.parser.parseInline(tokens)}</h${depth}>\n`;
      },
      link({ href, tokens }) {
        const inner = this.parser.parseInline(tokens);
        if (!href.startsWith('#')) return inner;
        return `<a href="#${referenceIdPrefix}${href.slice(1)}">${inner}</a>`;
      },
      html({ text }) {
        return text.replace(/<!--[\s\S]*?-->/g, '');
      },
    },
  });
  const html = marked.parse(markdown);
  return html.replace(/<table>/g, '<div class="table-box"><table>').replace(/<\/table>/g, '</table></div>');
}
