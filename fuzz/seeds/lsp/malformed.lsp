Content-Length: 3

{}}Content-Type: x

Content-Length: 66

{"jsonrpc":"2.0","id":1,"method":"textDocument/hover","params":{}}Content-Length: 99999999999

