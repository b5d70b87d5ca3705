// A score in a link: its text as UTF-8, deflated (raw deflate) and written in
// base64url in the fragment, "#s=...". The fragment never reaches a server,
// and a score of a few kilobytes makes a link of a few hundred characters.
const prefix = 's=';

async function pipe(bytes, stream) {
  const out = new Blob([bytes]).stream().pipeThrough(stream);
  return new Uint8Array(await new Response(out).arrayBuffer());
}

function toBase64Url(bytes) {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) {
    binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  }
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

function fromBase64Url(text) {
  if (!/^[A-Za-z0-9_-]*$/.test(text)) {
    throw new Error('not base64url');
  }
  const binary = atob(text.replace(/-/g, '+').replace(/_/g, '/'));
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) {
    bytes[i] = binary.charCodeAt(i);
  }
  return bytes;
}

// The fragment (without "#") that carries `text`.
export async function encodeScore(text) {
  const deflated = await pipe(new TextEncoder().encode(text), new CompressionStream('deflate-raw'));
  return prefix + toBase64Url(deflated);
}

// Whether a fragment (without "#") claims to carry a score.
export function carriesScore(fragment) {
  return fragment.startsWith(prefix);
}

// The text a fragment carries; throws when it does not decode.
export async function decodeScore(fragment) {
  if (!carriesScore(fragment)) {
    throw new Error('no score in this link');
  }
  const bytes = fromBase64Url(fragment.slice(prefix.length));
  const inflated = await pipe(bytes, new DecompressionStream('deflate-raw'));
  return new TextDecoder('utf-8', { fatal: true }).decode(inflated);
}
