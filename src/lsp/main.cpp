// dscc-lsp: the language server for description files, on standard input
// and output.
#include <iostream>
#include <string>

#include "driver/host.h"
#include "lsp/server.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--version") {
            std::cout << "dscc-lsp " DSCC_VERSION "\n";
            return 0;
        }
        if (arg == "--help") {
            std::cout << "Usage: " << argv[0] << " [--stdio]\n"
                      << "The language server for description files: speaks the Language Server Protocol\n"
                         "on standard input and output. An editor starts it; see the dscc-lsp(1) page.\n";
            return 0;
        }
        // Clients name the channel they use; standard input and output is the one there is.
        if (arg != "--stdio") {
            std::cerr << "Usage: " << argv[0] << " [--stdio]\n";
            return 1;
        }
    }
    dscc::use_binary_stdio();
    std::ios::sync_with_stdio(false);
    dscc::lsp::Server server(std::cout);
    return server.run(std::cin);
}
