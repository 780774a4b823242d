#include "driver/host.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace dscc {

Host host_of_this_process() {
    Host host;
    if (const char* dir = std::getenv("DSCC_TEMPLATES")) host.template_env = dir;
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) host.executable = exe.string();
    return host;
}

}  // namespace dscc
