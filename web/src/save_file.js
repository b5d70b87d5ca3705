// Hands `bytes` to the browser as a download named `name`, of MIME `type`:
// the WAV and the MIDI file of a score and a score's own file go this way.
export function saveFile(bytes, name, type) {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  // Long enough for the browser to have taken the bytes.
  setTimeout(() => URL.revokeObjectURL(url), 10000);
}
