Content-Length: 151

{"jsonrpc":"2.0","id":1,"method":"initialize","params":{"capabilities":{"textDocument":{"documentSymbol":{"hierarchicalDocumentSymbolSupport":true}}}}}Content-Length: 52

{"jsonrpc":"2.0","method":"initialized","params":{}}Content-Length: 323

{"jsonrpc":"2.0","method":"textDocument/didOpen","params":{"textDocument":{"uri":"file:///s.dsc","languageId":"dsc","version":1,"text":"%%FORMAT\nCLOCK: C1 = { name = \"CLK\", channel = 95, edge = rising }\nLABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\nCLOCKSEQ: S1 = { C1 }\n%%START\n!NEXT!\n"}}}Content-Length: 220

{"jsonrpc":"2.0","method":"textDocument/didChange","params":{"textDocument":{"uri":"file:///s.dsc","version":2},"contentChanges":[{"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":3}},"text":"XY"}]}}Content-Length: 140

{"jsonrpc":"2.0","id":2,"method":"textDocument/hover","params":{"textDocument":{"uri":"file:///s.dsc"},"position":{"line":2,"character":8}}}Content-Length: 145

{"jsonrpc":"2.0","id":3,"method":"textDocument/definition","params":{"textDocument":{"uri":"file:///s.dsc"},"position":{"line":4,"character":2}}}Content-Length: 145

{"jsonrpc":"2.0","id":4,"method":"textDocument/completion","params":{"textDocument":{"uri":"file:///s.dsc"},"position":{"line":4,"character":1}}}Content-Length: 113

{"jsonrpc":"2.0","id":5,"method":"textDocument/documentSymbol","params":{"textDocument":{"uri":"file:///s.dsc"}}}Content-Length: 183

{"jsonrpc":"2.0","id":6,"method":"textDocument/references","params":{"textDocument":{"uri":"file:///s.dsc"},"position":{"line":2,"character":8},"context":{"includeDeclaration":true}}}Content-Length: 155

{"jsonrpc":"2.0","id":7,"method":"textDocument/rename","params":{"textDocument":{"uri":"file:///s.dsc"},"position":{"line":2,"character":8},"newName":"Z"}}Content-Length: 44

{"jsonrpc":"2.0","id":8,"method":"shutdown"}Content-Length: 33

{"jsonrpc":"2.0","method":"exit"}