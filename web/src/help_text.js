// The editor's help as text: what the engine's analysis says (the language
// server's words) put the way the page shows it. Pure: no browser.

// A hover's markdown as paragraphs of runs: [[{ kind, text }]], `kind`
// 'text', 'strong' (**…**) or 'code' (`…`). The hover texts use no more of
// markdown than that; an unpaired mark stays as written.
export function markdownParts(markdown) {
  return markdown
    .split(/\n{2,}/)
    .filter((paragraph) => paragraph.trim() !== '')
    .map((paragraph) => {
      const runs = [];
      const pattern = /\*\*([^*]+)\*\*|`([^`]+)`/g;
      let last = 0;
      for (let match = pattern.exec(paragraph); match !== null; match = pattern.exec(paragraph)) {
        if (match.index > last) runs.push({ kind: 'text', text: paragraph.slice(last, match.index) });
        runs.push(match[1] !== undefined ? { kind: 'strong', text: match[1] } : { kind: 'code', text: match[2] });
        last = pattern.lastIndex;
      }
      if (last < paragraph.length) runs.push({ kind: 'text', text: paragraph.slice(last) });
      return runs;
    });
}

// A finding's code as the language server gives it: "W3" for a warning, the
// error's number for an error.
export function findingCode(finding) {
  return finding.severity === 'warning' ? `W${finding.code}` : String(finding.code);
}

// A finding in one line, as the language server's message reads: the
// message, then the hint after "; " when there is one.
export function findingMessage(finding) {
  return finding.hint === '' ? finding.message : `${finding.message}; ${finding.hint}`;
}

// The hint of the check's fault: the analysis' error's (the same
// compilation's fault, so the same place), or '' when it has none.
export function errorHint(findings) {
  const error = findings.find((finding) => finding.severity === 'error');
  return error === undefined ? '' : error.hint;
}

// The warnings among the findings.
export function warningsOf(findings) {
  return findings.filter((finding) => finding.severity === 'warning');
}

// Where a completion starts at `pos` of `text`: the character just typed,
// if any, is the one completed (commands and degrees are one character), as
// the language server does it; after a space or a line break, nothing.
export function completionStart(text, pos) {
  if (pos === 0) return pos;
  const before = text[pos - 1];
  return before === ' ' || before === '\n' ? pos : pos - 1;
}

// The language server's snippet ($1..$5) in the editor's form (${1}..${5}).
export function editorSnippet(insert) {
  return insert.replace(/\$(\d)/g, '${$1}');
}

// The line (from 1) of each position of `text`, as a function: the line
// breaks are found once, for texts with thousands of findings.
export function lineCounter(text) {
  const breaks = [];
  for (let i = text.indexOf('\n'); i !== -1; i = text.indexOf('\n', i + 1)) breaks.push(i);
  return (pos) => {
    let low = 0;
    let high = breaks.length;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (breaks[mid] < pos) low = mid + 1;
      else high = mid;
    }
    return low + 1;
  };
}

// The page's keys, as the help panel lists them: [keys, what they do].
export const pageKeys = [
  ['Ctrl+Enter (⌘+Enter on a Mac)', 'play from the measure under the cursor'],
  ['Esc', 'stop the sound; close the help or the list of offers'],
  ['Ctrl+Space (Alt+` on a Mac)', 'in the editor: offer commands, degrees and a measure of five voices at the cursor'],
  ['↑ ↓, Enter, Tab', 'with the offers open: choose one, take it; Tab moves through the measure’s voices'],
  ['F2', 'in the editor: what the mouse pointer would tell of the note, command or part reference at the cursor (Esc hides it)'],
  ['?', 'open this help, when the focus is not in the editor (there ? is a character of the text)'],
  ['F1', 'open this help from anywhere, the editor included'],
  ['Tab, Shift+Tab', 'move between the page’s controls, the editor among them (it takes no tabs: a tab is no score text)'],
];

// Whether a key opens the help: F1 anywhere, ? where no text is typed
// (`inText`: the focus is in the editor or a field).
export function opensHelp(event, inText) {
  if (event.ctrlKey || event.altKey || event.metaKey) return false;
  return event.key === 'F1' || (event.key === '?' && !inText);
}
