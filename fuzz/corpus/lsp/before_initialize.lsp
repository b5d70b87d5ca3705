Content-Length: 44

{"jsonrpc":"2.0","id":2,"method":"shutdown"}Content-Length: 146

{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///s.qnt","languageId":"quintora","version":1,"text":"x"}}}Content-Length: 75

{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}Content-Length: 33

{"jsonrpc":"2.0","method":"exit"}