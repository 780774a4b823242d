#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv, argv + argc);
    int code = dscc::run_dscc(args, std::cout, std::cerr, dscc::host_of_this_process());
    std::cout.flush();
    return code;
}
