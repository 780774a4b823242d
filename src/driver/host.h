// What the system tells a run beyond its arguments. main() asks the system;
// tests and fuzz targets hand in their own, so a run in process never finds
// templates beside the test program by accident.
#pragma once

#include <string>

namespace dscc {

struct Host {
    std::string template_env;  // DSCC_TEMPLATES, empty when unset
    std::string executable;    // the running executable's path, empty when unknown
};

// This process's environment and executable.
Host host_of_this_process();

}  // namespace dscc
