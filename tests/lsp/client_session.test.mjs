// One session against quintora-lsp through the protocol's own client
// libraries (vscode-jsonrpc, vscode-languageserver-protocol): initialize, an
// example opened, a line changed into a fault and then into one on a letter
// of four bytes (two UTF-16 units), a hover and the document's symbols, a
// warning, a hover on a command, completion, definition and references,
// formatting of the document and of a range, a request the server does not
// know,
// shutdown and exit with status 0.
// Environment: QUINTORA_LSP_COMMAND (a JSON array: the program and its
// arguments, e.g. ["wine", "quintora-lsp.exe"]), QUINTORA_LSP_MODULES (the
// node_modules folder with the pinned packages), QUINTORA_EXAMPLE (a score).
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import test from 'node:test';
import assert from 'node:assert/strict';

const modules = process.env.QUINTORA_LSP_MODULES;
const require = createRequire(path.join(modules, 'noop.js'));
const rpc = require('vscode-jsonrpc/node');
const protocol = require('vscode-languageserver-protocol');

const command = JSON.parse(process.env.QUINTORA_LSP_COMMAND);
const example = process.env.QUINTORA_EXAMPLE;
const uri = 'file:///song.qnt';

test('a session through the protocol libraries', { timeout: 60000 }, async () => {
  const server = spawn(command[0], command.slice(1), { stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  const connection = rpc.createMessageConnection(
    new rpc.StreamMessageReader(server.stdout), new rpc.StreamMessageWriter(server.stdin));
  const published = [];
  let waiting = null;
  connection.onNotification(protocol.PublishDiagnosticsNotification.type, (params) => {
    published.push(params);
    if (waiting) waiting();
  });
  connection.listen();
  // The diagnostics of a document version, once published.
  const diagnosticsOf = async (version) => {
    for (;;) {
      const found = published.find((p) => p.version === version);
      if (found) return found.diagnostics;
      await new Promise((resolve) => { waiting = resolve; });
    }
  };

  const init = await connection.sendRequest(protocol.InitializeRequest.type, {
    processId: process.pid, rootUri: null,
    capabilities: { general: { positionEncodings: ['utf-16'] } },
  });
  assert.equal(init.capabilities.positionEncoding, 'utf-16');
  assert.equal(init.capabilities.textDocumentSync.change, protocol.TextDocumentSyncKind.Incremental);
  await connection.sendNotification(protocol.InitializedNotification.type, {});

  await connection.sendNotification(protocol.DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'quintora', version: 1, text: readFileSync(example, 'utf8') },
  });
  assert.deepEqual(await diagnosticsOf(1), []);

  const line = (n, text) => ({
    range: { start: { line: n, character: 0 }, end: { line: n + 1, character: 0 } },
    text: text + '\n',
  });
  await connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 }, contentChanges: [line(11, 'Q 0 2 4 q 0')],
  });
  let found = await diagnosticsOf(2);
  assert.equal(found.length, 1);
  assert.equal(found[0].code, 2);
  assert.equal(found[0].severity, protocol.DiagnosticSeverity.Error);
  assert.deepEqual(found[0].range, { start: { line: 11, character: 8 }, end: { line: 11, character: 9 } });
  assert.match(found[0].message, /commands are upper case: Q/);

  // A letter of four bytes, two UTF-16 units, in place of a note.
  await connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 3 }, contentChanges: [line(11, 'Q \u{1D11E} 0')],
  });
  found = await diagnosticsOf(3);
  assert.equal(found.length, 1);
  assert.deepEqual(found[0].range, { start: { line: 11, character: 2 }, end: { line: 11, character: 4 } });

  // Put right again: the note under the pointer, and the parts.
  await connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 4 }, contentChanges: [line(11, 'K2# =90 Z0')],
  });
  assert.deepEqual(await diagnosticsOf(4), []);
  const hover = await connection.sendRequest(protocol.HoverRequest.type, {
    textDocument: { uri }, position: { line: 20, character: 2 },
  });
  assert.equal(hover.contents.kind, 'markdown');
  assert.match(hover.contents.value, /semitone 43 of 72/);
  assert.match(hover.contents.value, /measure 1 \(bar label `1`\)/);
  assert.deepEqual(hover.range, { start: { line: 20, character: 2 }, end: { line: 20, character: 4 } });
  const symbols = await connection.sendRequest(protocol.DocumentSymbolRequest.type, {
    textDocument: { uri },
  });
  assert.deepEqual(symbols.map((s) => s.name).slice(1, 4), ['P01', 'P02', 'R01 (replays part 1)']);
  assert.equal(symbols[1].children[0].name, 'M1');

  // A trap: voice 2 of the last measure goes on with voice 1's whole notes.
  await connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 5 }, contentChanges: [line(44, 'W 8 V2 3 M17')],
  });
  found = await diagnosticsOf(5);
  assert.equal(found.length, 1);
  assert.equal(found[0].code, 'W3');
  assert.equal(found[0].severity, protocol.DiagnosticSeverity.Warning);
  assert.deepEqual(found[0].range, { start: { line: 44, character: 7 }, end: { line: 44, character: 8 } });
  assert.match(found[0].message, /V2 W/);

  // Hover on a command: what the tempo of line 13 means.
  const tempo = await connection.sendRequest(protocol.HoverRequest.type, {
    textDocument: { uri }, position: { line: 12, character: 5 },
  });
  assert.match(tempo.contents.value, /\*\*=90\*\*: tempo 90: 115 beats a minute/);
  assert.deepEqual(tempo.range, { start: { line: 12, character: 4 }, end: { line: 12, character: 7 } });

  const completion = await connection.sendRequest(protocol.CompletionRequest.type, {
    textDocument: { uri }, position: { line: 43, character: 0 },
  });
  const voice = completion.find((item) => item.label === 'V');
  assert.equal(voice.detail, 'd: 1 to 5');
  assert.ok(completion.some((item) => item.label === '3' && item.detail === 'F\u266F4'));
  assert.ok(completion.some((item) => item.insertTextFormat === protocol.InsertTextFormat.Snippet));

  const definition = await connection.sendRequest(protocol.DefinitionRequest.type, {
    textDocument: { uri }, position: { line: 27, character: 1 },
  });
  assert.deepEqual(definition.range, { start: { line: 19, character: 0 }, end: { line: 19, character: 3 } });
  const references = await connection.sendRequest(protocol.ReferencesRequest.type, {
    textDocument: { uri }, position: { line: 19, character: 1 }, context: { includeDeclaration: false },
  });
  assert.deepEqual(references.map((r) => r.range.start.line), [27, 41]);

  // Formatting: a bar squeezed to one space a gap goes back to its columns,
  // the whole document or the lines of a range alike.
  assert.equal(init.capabilities.documentFormattingProvider, true);
  await connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 6 },
    contentChanges: [line(21, 'Q 5 4 3 2 V2 Q 3 2 1 0 V3 H -2 -3 V4 H 1 -2 M2')],
  });
  await diagnosticsOf(6);
  const edits = await connection.sendRequest(protocol.DocumentFormattingRequest.type, {
    textDocument: { uri }, options: { tabSize: 4, insertSpaces: true },
  });
  assert.deepEqual(edits.map((e) => [e.range.start.line, e.range.start.character, e.newText]),
    [[21, 9, ' '.repeat(6)], [21, 22, ' '.repeat(5)], [21, 33, ' '.repeat(5)], [21, 43, ' '.repeat(7)]]);
  const ranged = await connection.sendRequest(protocol.DocumentRangeFormattingRequest.type, {
    textDocument: { uri }, options: { tabSize: 4, insertSpaces: true },
    range: { start: { line: 20, character: 0 }, end: { line: 21, character: 5 } },
  });
  assert.deepEqual(ranged, edits);

  await assert.rejects(
    connection.sendRequest('quintora/unknown', {}),
    (error) => error.code === rpc.ErrorCodes.MethodNotFound);

  await connection.sendRequest(protocol.ShutdownRequest.type);
  await connection.sendNotification(protocol.ExitNotification.type);
  assert.equal(await exited, 0);
  connection.dispose();
});
