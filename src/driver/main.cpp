#include <cstdio>
#include <string>
#include <vector>

#include "driver/driver.h"

// The console goes to the C files: the program starts without setting up
// C++ streams and their locale.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    dscc::FileConsoleSink console(stdout, stderr);
    int code = dscc::run_dscc(args, console, dscc::host_of_this_process());
    std::fflush(stdout);
    return code;
}
