#include "lsp/platform.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#endif

namespace dscc::lsp {

void use_binary_stdio() {
#ifdef _WIN32
    // Otherwise "\r\n" in a header would reach us as "\n" and every "\n"
    // we write would grow a carriage return the Content-Length does not count.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace dscc::lsp
