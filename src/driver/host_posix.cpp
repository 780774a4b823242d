// The system layer of Linux (and other POSIX systems with /proc).
#include <filesystem>
#include <system_error>

#include "driver/host.h"

namespace dscc {

std::string running_executable() {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

bool is_system_separator(char) { return false; }

void use_binary_stdio() {}

}  // namespace dscc
