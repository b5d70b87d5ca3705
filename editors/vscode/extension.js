// Quintora in VS Code: starts quintora-lsp for .qnt files, which marks the
// first fault of a score as it is typed and explains notes on hover. The
// grammar and the language settings come with the manifest; this is only the
// client. Bundled with its libraries into one file when packaged.
"use strict";

const fs = require("fs");
const path = require("path");
const vscode = require("vscode");
const { LanguageClient, TransportKind } = require("vscode-languageclient/node");

let client;

// The server is looked up before it is started: a missing program then gives
// one message that says what to do, not the client's generic connection
// failure and its output panel.
function findProgram(command) {
  const suffixes =
    process.platform === "win32"
      ? ["", ...(process.env.PATHEXT || ".EXE;.CMD;.BAT").split(";")]
      : [""];
  const runnable = (file) => {
    try {
      if (!fs.statSync(file).isFile()) return false;
      if (process.platform !== "win32") fs.accessSync(file, fs.constants.X_OK);
      return true;
    } catch {
      return false;
    }
  };
  const candidates = (base) => suffixes.map((suffix) => base + suffix);
  if (command.includes("/") || command.includes(path.sep)) {
    return candidates(command).find(runnable);
  }
  for (const dir of (process.env.PATH || "").split(path.delimiter)) {
    if (dir === "") continue;
    const found = candidates(path.join(dir, command)).find(runnable);
    if (found) return found;
  }
  return undefined;
}

async function activate(context) {
  const configured = vscode.workspace.getConfiguration("quintora").get("server.path");
  const command = configured && configured.trim() !== "" ? configured.trim() : "quintora-lsp";
  const program = findProgram(command);
  if (program === undefined) {
    vscode.window.showErrorMessage(
      `quintora: cannot find the language server "${command}"; ` +
        "install quintora-lsp or set quintora.server.path to it"
    );
    return;
  }
  client = new LanguageClient(
    "quintora",
    "Quintora",
    { command: program, transport: TransportKind.stdio },
    { documentSelector: [{ language: "quintora" }] }
  );
  context.subscriptions.push(client);
  await client.start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
