Content-Length: 75

{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}Content-Length: 207

{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///s.qnt","languageId":"quintora","version":1,"text":"=C0 (Q 0 2& M1 )1 V2 -7 M\r\nP01 I 4 4 M2\r\nR01\r\nM𝄞 2&\n"}}}Content-Length: 140

{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///s.qnt"},"position":{"line":0,"character":9}}}Content-Length: 140

{"jsonrpc":"2.0","id":3,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///s.qnt"},"position":{"line":2,"character":1}}}Content-Length: 113

{"jsonrpc":"2.0","id":4,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///s.qnt"}}}Content-Length: 44

{"jsonrpc":"2.0","id":5,"method":"shutdown"}Content-Length: 33

{"jsonrpc":"2.0","method":"exit"}