// A score in a link: its text as UTF-8, deflated (raw deflate) and written in
// base64url in the fragment, "#s=...". The fragment never reaches a server,
// and a score of a few kilobytes makes a link of a few hundred characters.
const prefix = 's=';

// The most text a link may carry: 1 MiB. A score is limited by its compiled
// form (65,536 bytes), not by its text, since comments and spaces cost
// nothing there; but the examples take at most 3.5 bytes of text for each
// compiled byte, comments included, so a score that fills the compiled
// form, written as they are, is about 230 KB. 1 MiB is four times that;
// what goes past it is not a score anyone wrote, but a link that would take
// the tab's time and memory to inflate.
export const maxTextBytes = 1 << 20;

// The longest link the page gives out: 32,768 characters, the whole
// address. Chromium's address bar shows no more of a link than that, so a
// longer one copied from there arrives cut short (it opens up to 2 MiB, but
// a link is shared by copying it); and RFC 9110 asks programs to hold
// addresses of only 8,000.
export const maxLinkLength = 32 * 1024;

// Thrown by decodeScore for a link that holds more text than maxTextBytes.
export class ScoreTooLarge extends Error {
  constructor() {
    super(`a link holds at most ${maxTextBytes} bytes of text`);
    this.name = 'ScoreTooLarge';
  }
}

// Deflate makes at most about 1,032 bytes of one: pieces of 1 KiB, inflated
// one at a time as the output is read, stop the inflating within about
// 1 MiB of the bound.
const pieceBytes = 1024;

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

// The link of `text` on the page at `address` (its fragment replaced):
// { text, base (the address without a fragment), href, fits }. A text of
// more than maxTextBytes has no link (href null); one that fits is no longer
// than maxLinkLength.
export async function linkOf(text, address) {
  const base = address.split('#')[0];
  if (new TextEncoder().encode(text).length > maxTextBytes) {
    return { text, base, href: null, fits: false };
  }
  const href = `${base}#${await encodeScore(text)}`;
  return { text, base, href, fits: href.length <= maxLinkLength };
}

// Whether a fragment (without "#") claims to carry a score.
export function carriesScore(fragment) {
  return fragment.startsWith(prefix);
}

// The inflated bytes, or ScoreTooLarge as soon as they pass `limit`.
async function inflateAtMost(bytes, limit) {
  let at = 0;
  const input = new ReadableStream(
    {
      pull(controller) {
        if (at >= bytes.length) {
          controller.close();
          return;
        }
        controller.enqueue(bytes.slice(at, at + pieceBytes));
        at += pieceBytes;
      },
    },
    { highWaterMark: 0 },
  );
  const reader = input.pipeThrough(new DecompressionStream('deflate-raw')).getReader();
  const chunks = [];
  let total = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    total += value.length;
    if (total > limit) {
      reader.cancel().catch(() => {});
      throw new ScoreTooLarge();
    }
    chunks.push(value);
  }
  const out = new Uint8Array(total);
  let offset = 0;
  for (const chunk of chunks) {
    out.set(chunk, offset);
    offset += chunk.length;
  }
  return out;
}

// The text a fragment carries; throws when it does not decode, and
// ScoreTooLarge when it holds more than maxTextBytes of text.
export async function decodeScore(fragment) {
  if (!carriesScore(fragment)) {
    throw new Error('no score in this link');
  }
  const bytes = fromBase64Url(fragment.slice(prefix.length));
  const inflated = await inflateAtMost(bytes, maxTextBytes);
  return new TextDecoder('utf-8', { fatal: true }).decode(inflated);
}
