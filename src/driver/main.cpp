#include <iostream>
#include <string>
#include <vector>

#include "driver/driver.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv, argv + argc);
    int code = run_dscc(args, std::cout, std::cerr, host_of_this_process());
    std::cout.flush();
    return code;
}
