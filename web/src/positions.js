// Positions: the engine counts bytes of the UTF-8 text, the editor counts
// UTF-16 units.

export function utf8Length(codePoint) {
  if (codePoint < 0x80) return 1;
  if (codePoint < 0x800) return 2;
  if (codePoint < 0x10000) return 3;
  return 4;
}

export function bytesOf(text) {
  return new TextEncoder().encode(text);
}

// The editor position of byte `offset` of the UTF-8 form of `text`.
export function charIndexOfByte(text, offset) {
  let bytes = 0;
  let index = 0;
  while (index < text.length && bytes < offset) {
    const codePoint = text.codePointAt(index);
    bytes += utf8Length(codePoint);
    index += codePoint > 0xffff ? 2 : 1;
  }
  return index;
}

// The editor position of every byte offset of the UTF-8 form of `text`, as
// a function (the identity for ASCII text).
export function bytePositions(text) {
  const length = bytesOf(text).length;
  if (length === text.length) return (offset) => offset;
  const positions = new Int32Array(length + 1);
  let bytes = 0;
  for (let index = 0; index < text.length; ) {
    const codePoint = text.codePointAt(index);
    const size = utf8Length(codePoint);
    positions.fill(index, bytes, bytes + size);
    bytes += size;
    index += codePoint > 0xffff ? 2 : 1;
  }
  positions[length] = text.length;
  return (offset) => positions[Math.min(Math.max(offset, 0), length)];
}

// A fault's place in the document (the editor's, or any with `lines` and
// `line(number)` giving { from, to, text, length }): its line and the
// character read last on it.
export function errorRange(doc, error) {
  const lineNumber = Math.min(Math.max(error.trueLine, 1), doc.lines);
  const line = doc.line(lineNumber);
  const column = charIndexOfByte(line.text, Math.max(error.trueColumn, 0));
  const to = line.from + Math.min(column, line.length);
  const from = column > 0 ? line.from + charIndexOfByte(line.text, error.trueColumn - 1) : to;
  return { line, from, to: Math.max(to, from) };
}
