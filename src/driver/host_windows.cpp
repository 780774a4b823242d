// The system layer of Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include <vector>

#include "driver/host.h"

namespace dscc {

// In the code page of the narrow strings that the arguments, getenv and
// fopen use, so that the name joins them unchanged.
std::string running_executable() {
    std::vector<wchar_t> wide(MAX_PATH);
    DWORD n;
    // A path that fills the buffer may have been cut: try again with more room.
    while ((n = GetModuleFileNameW(nullptr, wide.data(), static_cast<DWORD>(wide.size()))) == wide.size()) {
        if (wide.size() >= 32768) return std::string();
        wide.resize(wide.size() * 2);
    }
    if (n == 0) return std::string();
    // A name the code page cannot spell would lead nowhere, and one spelled
    // with look-alike characters (a for ā) somewhere else: both count as
    // unknown. A UTF-8 code page spells every name and takes neither flag.
    bool utf8 = GetACP() == CP_UTF8;
    DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    int size = WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string path(static_cast<size_t>(size), '\0');
    BOOL lossy = FALSE;
    WideCharToMultiByte(CP_ACP, flags, wide.data(), static_cast<int>(n), path.data(), size, nullptr,
                        utf8 ? nullptr : &lossy);
    return lossy ? std::string() : path;
}

bool is_system_separator(char c) { return c == '\\' || c == ':'; }

void use_binary_stdio() {
    // Otherwise "\r\n" in a header would reach the server as "\n", and every
    // "\n" it writes would grow a carriage return the Content-Length does not
    // count.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
}

}  // namespace dscc
