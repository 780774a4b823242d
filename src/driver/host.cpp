/*
 * Fills a Host from the live process; an unset DSCC_TEMPLATES leaves template_env empty.
 */
#include "driver/host.h"

#include <cstdlib>

namespace dscc {

Host host_of_this_process() {
    Host host;
    if (const char* dir = std::getenv("DSCC_TEMPLATES")) host.template_env = dir;
    host.executable = running_executable();
    return host;
}

}  // namespace dscc
