Content-Length: 75

{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}Content-Length: 52

{"jsonrpc":"2.0","method":"initialized","params":{}}Content-Length: 256

{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///s.qnt","languageId":"quintora","version":1,"text":"Q 0 V2 Q 1 M1 / a\r\n/ between\nQ 0 2 4 V2 Q 1 V3 H 2 M2\nMé Q 0 V3 Q 1 M\nP02 Q 0 V2 Q 1 M\n(Q 0 V2\n1 M )1\n"}}}Content-Length: 153

{"jsonrpc":"2.0","id":2,"method":"textDocument/formatting","params":{"textDocument":{"uri":"file:///s.qnt"},"options":{"tabSize":4,"insertSpaces":true}}}Content-Length: 201

{"jsonrpc":"2.0","id":3,"method":"textDocument/rangeFormatting","params":{"textDocument":{"uri":"file:///s.qnt"},"range":{"start":{"line":2,"character":0},"end":{"line":1,"character":3}},"options":{}}}Content-Length: 44

{"jsonrpc":"2.0","id":4,"method":"shutdown"}Content-Length: 33

{"jsonrpc":"2.0","method":"exit"}