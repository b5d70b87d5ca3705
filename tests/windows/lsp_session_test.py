"""quintora-lsp.exe under wine answers the session that the Linux server
answers (tests/lsp/client_session.test.mjs, through the protocol's own client
libraries): the same diagnostics at the same positions, status 0 after
shutdown and exit. Then the bytes of the wire as they are: a document with
CR LF line ends keeps them (standard input and output are in binary mode),
and a client that goes away ends the server with status 1."""

import json
import os
import shutil
import subprocess
import sys
import unittest

import windows_context  # noqa: E402
from wine_support import run_started  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def frame(message):
    body = json.dumps(message).encode()
    return b"Content-Length: %d\r\n\r\n" % len(body) + body


def bodies(stream):
    out = []
    while stream:
        head, _, rest = stream.partition(b"\r\n\r\n")
        length = int(head.split(b":", 1)[1])
        out.append(json.loads(rest[:length]))
        stream = rest[length:]
    return out


INITIALIZE = {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}}
SHUTDOWN = {"jsonrpc": "2.0", "id": 2, "method": "shutdown"}
EXIT = {"jsonrpc": "2.0", "method": "exit"}


class LspSessionTest(unittest.TestCase):
    def server(self):
        return windows_context.PREFIX.command(windows_context.program("quintora-lsp"))

    def test_the_session_of_the_protocol_libraries(self):
        node, npm = shutil.which("node"), shutil.which("npm")
        if not node or not npm:
            self.skipTest("node and npm are needed for the client libraries")
        client = os.path.join(windows_context.WINDOWS_BUILD, "lsp-client")
        subprocess.run(["bash", os.path.join(ROOT, "tests/support/install_npm_packages.sh"),
                        os.path.join(ROOT, "tests/lsp/node"), client, "vscode-jsonrpc",
                        "vscode-languageserver-protocol"], check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        env = dict(windows_context.PREFIX.environment(),
                   QUINTORA_LSP_COMMAND=json.dumps(self.server()),
                   QUINTORA_LSP_MODULES=os.path.join(client, "node_modules"),
                   QUINTORA_EXAMPLE=os.path.join(ROOT, "examples/ode_to_joy.qnt"))
        done = subprocess.run([node, "--test", os.path.join(ROOT, "tests/lsp/client_session.test.mjs")],
                              env=env, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True, timeout=300, check=False)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

    def test_line_ends_and_a_client_that_goes_away(self):
        text = "Q 0 2 4\r\nq 0 V6\r\n"
        opened = {"jsonrpc": "2.0", "method": "textDocument/didOpen",
                  "params": {"textDocument": {"uri": "file:///song.qnt", "languageId": "quintora",
                                              "version": 1, "text": text}}}
        cases = [  # the messages sent, the status
            ([INITIALIZE, opened, SHUTDOWN, EXIT], 0),
            ([INITIALIZE, opened], 1),
        ]
        for messages, status in cases:
            with self.subTest(status=status):
                done = run_started(self.server(), input=b"".join(frame(m) for m in messages),
                                   env=windows_context.PREFIX.environment(), timeout=120,
                                   check=False)
                self.assertEqual(done.returncode, status, done.stderr)
                answers = bodies(done.stdout)
                published = [a for a in answers if a.get("method") ==
                             "textDocument/publishDiagnostics"]
                self.assertEqual(len(published), 1, answers)
                found = published[0]["params"]["diagnostics"]
                self.assertEqual([d["code"] for d in found], [2])
                self.assertEqual(found[0]["range"], {"start": {"line": 1, "character": 0},
                                                     "end": {"line": 1, "character": 1}})


if __name__ == "__main__":
    sys.exit("run through run_windows_tests.py")
