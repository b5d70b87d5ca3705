// Loads the packaged extension.js under node with a stand-in for the `vscode`
// module (VS Code itself cannot run here) and checks what activate() does:
// with the server found (by its configured path, or by the manifest's default
// name on the PATH) it starts that program with `--stdio` on pipes and the
// client's handshake completes; with the server missing it shows one line
// and starts nothing.
//   node activate_test.cjs EXTENSION_DIR FAKE_SERVER
"use strict";
const assert = require("assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const Module = require("module");

const [extensionDir, fakeServer] = process.argv.slice(2).map((p) => path.resolve(p));
const manifest = JSON.parse(fs.readFileSync(path.join(extensionDir, "package.json"), "utf8"));
const defaults = Object.fromEntries(
  Object.entries(manifest.contributes.configuration.properties).map(([key, p]) => [key, p.default])
);

// Whatever the client library reaches for beyond what the test looks at: a
// callable, constructible object whose every member is another such object.
// It is no promise (`then` is absent), so awaiting it does not hang.
function anything() {
  const target = function () {};
  return new Proxy(target, {
    get(_, key) {
      if (key === "then") return undefined;
      if (key === Symbol.toPrimitive) return () => "";
      if (key === Symbol.iterator) return function* () {};
      if (key === "dispose") return () => {};
      return anything();
    },
    apply: () => anything(),
    construct: () => anything(),
  });
}

function stubVscode(settings, messages) {
  const scoped = (section) => ({
    get: (key, fallback) => {
      const name = `${section}.${key}`;
      if (name in settings) return settings[name];
      return name in defaults ? defaults[name] : fallback;
    },
    has: () => false,
    inspect: () => undefined,
    update: async () => {},
  });
  const shown = (level) => (text) => {
    messages.push({ level, text });
    return Promise.resolve(undefined);
  };
  const overrides = {
    version: "1.82.0",
    workspace: {
      getConfiguration: (section) => scoped(section),
      workspaceFolders: undefined,
      textDocuments: [],
      onDidOpenTextDocument: () => ({ dispose() {} }),
      onDidChangeTextDocument: () => ({ dispose() {} }),
      onDidCloseTextDocument: () => ({ dispose() {} }),
      onDidSaveTextDocument: () => ({ dispose() {} }),
      onWillSaveTextDocument: () => ({ dispose() {} }),
      onDidChangeWorkspaceFolders: () => ({ dispose() {} }),
      onDidChangeConfiguration: () => ({ dispose() {} }),
    },
    window: {
      showErrorMessage: shown("error"),
      showWarningMessage: shown("warning"),
      showInformationMessage: shown("information"),
    },
  };
  return new Proxy(
    {},
    {
      get(_, key) {
        if (key === "then" || key === "__esModule") return undefined;
        if (!(key in overrides)) return anything();
        if (typeof overrides[key] !== "object") return overrides[key];
        return new Proxy(overrides[key], {
          get: (target, member) => (member in target ? target[member] : anything()),
        });
      },
    }
  );
}

async function activateWith({ settings, pathDirs }) {
  const messages = [];
  const vscode = stubVscode(settings, messages);
  const originalLoad = Module._load;
  Module._load = function (request, ...rest) {
    return request === "vscode" ? vscode : originalLoad.call(this, request, ...rest);
  };
  const recordDir = fs.mkdtempSync(path.join(os.tmpdir(), "quintora-record-"));
  const record = path.join(recordDir, "started.json");
  const savedPath = process.env.PATH;
  process.env.QUINTORA_FAKE_SERVER_RECORD = record;
  if (pathDirs) process.env.PATH = pathDirs.join(path.delimiter);
  const entry = path.join(extensionDir, manifest.main);
  delete require.cache[require.resolve(entry)];
  try {
    const extension = require(entry);
    const context = { subscriptions: [], extensionPath: extensionDir };
    await withinSeconds(20, extension.activate(context), "activate()");
    const started = fs.existsSync(record) ? JSON.parse(fs.readFileSync(record, "utf8")) : null;
    await withinSeconds(20, Promise.resolve(extension.deactivate()), "deactivate()");
    return { messages, started };
  } finally {
    Module._load = originalLoad;
    process.env.PATH = savedPath;
    fs.rmSync(recordDir, { recursive: true, force: true });
  }
}

function withinSeconds(seconds, promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} did not finish in ${seconds} s`)), seconds * 1000);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// A folder with the fake server under the default name, to stand for the
// PATH; it names node by its path, since node need not be on that PATH.
const onPath = fs.mkdtempSync(path.join(os.tmpdir(), "quintora-path-"));
fs.writeFileSync(
  path.join(onPath, defaults["quintora.server.path"]),
  `#!/bin/sh\nexec '${process.execPath}' '${fakeServer}' "$@"\n`,
  { mode: 0o755 }
);
const emptyDir = fs.mkdtempSync(path.join(os.tmpdir(), "quintora-empty-"));
const configured = path.join(onPath, defaults["quintora.server.path"]);

const cases = [
  { name: "configured path", settings: { "quintora.server.path": configured }, starts: true },
  { name: "default name on the PATH", settings: {}, pathDirs: [emptyDir, onPath], starts: true },
  { name: "configured path missing", settings: { "quintora.server.path": path.join(emptyDir, "quintora-lsp") }, starts: false },
  { name: "default name not on the PATH", settings: {}, pathDirs: [emptyDir], starts: false },
];

(async () => {
  assert.strictEqual(defaults["quintora.server.path"], "quintora-lsp");
  let failures = 0;
  for (const testCase of cases) {
    try {
      const { messages, started } = await activateWith(testCase);
      if (testCase.starts) {
        assert.deepStrictEqual(messages, [], "no message when the server starts");
        assert.ok(started, "the server was not started");
        assert.deepStrictEqual(started, { argv: ["--stdio"], stdinPiped: true, stdoutPiped: true });
      } else {
        assert.strictEqual(started, null, "a server was started");
        assert.strictEqual(messages.length, 1, `one message, got ${JSON.stringify(messages)}`);
        const { level, text } = messages[0];
        assert.strictEqual(level, "error");
        assert.match(text, /^quintora: [^\n]*quintora\.server\.path[^\n]*$/);
      }
      console.log(`ok: ${testCase.name}`);
    } catch (error) {
      failures += 1;
      console.log(`FAIL: ${testCase.name}: ${error.stack || error}`);
    }
  }
  for (const dir of [onPath, emptyDir]) fs.rmSync(dir, { recursive: true, force: true });
  process.exit(failures === 0 ? 0 : 1);
})();
