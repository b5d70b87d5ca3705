// A stand-in for quintora-lsp that the extension's client starts: it writes
// down how it was started (arguments, whether standard input and output are
// pipes) into $QUINTORA_FAKE_SERVER_RECORD and answers initialize and
// shutdown, so that the client's start and stop both finish.
"use strict";
const fs = require("fs");

const piped = (fd) => {
  const stat = fs.fstatSync(fd);
  return stat.isFIFO() || stat.isSocket();
};
fs.writeFileSync(
  process.env.QUINTORA_FAKE_SERVER_RECORD,
  JSON.stringify({ argv: process.argv.slice(2), stdinPiped: piped(0), stdoutPiped: piped(1) })
);

const send = (message) => {
  const body = Buffer.from(JSON.stringify({ jsonrpc: "2.0", ...message }), "utf8");
  process.stdout.write(`Content-Length: ${body.length}\r\n\r\n`);
  process.stdout.write(body);
};

let pending = Buffer.alloc(0);
process.stdin.on("data", (chunk) => {
  pending = Buffer.concat([pending, chunk]);
  for (;;) {
    const end = pending.indexOf("\r\n\r\n");
    if (end < 0) return;
    const length = Number(/Content-Length: *(\d+)/i.exec(pending.subarray(0, end).toString())[1]);
    if (pending.length < end + 4 + length) return;
    const message = JSON.parse(pending.subarray(end + 4, end + 4 + length).toString("utf8"));
    pending = pending.subarray(end + 4 + length);
    if (message.method === "initialize") send({ id: message.id, result: { capabilities: {} } });
    else if (message.method === "shutdown") send({ id: message.id, result: null });
    else if (message.method === "exit") process.exit(0);
  }
});
process.stdin.on("end", () => process.exit(0));
