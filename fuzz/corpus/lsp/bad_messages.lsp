Content-Length: 75

{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}Content-Length: 1

{Content-Length: 5

[1,2]Content-Length: 24

{"jsonrpc":"2.0","id":7}Content-Length: 66

{"jsonrpc":"2.0","id":8,"method":"textDocument/hover","params":{}}Content-Length: 77

{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":3}}Content-Length: 33

{"jsonrpc":"2.0","method":"exit"}