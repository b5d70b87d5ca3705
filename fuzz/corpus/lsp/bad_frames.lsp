Content-Length: 3

{"a":1}Content-Length: 75

{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{}}}X: 1

Content-Length: two

Content-Length: 33

{"jsonrpc":"2.0","method":"exit"}