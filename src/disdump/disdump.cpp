// disdump: shows the image of a disassembler file, readable or as JSON.
#include <iostream>
#include <string>
#include <vector>

#include "disdump/cli.h"

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::vector<std::string> args(argv, argv + argc);
    int code = disdump::run_disdump(args, std::cout, std::cerr);
    std::cout.flush();
    return code;
}
