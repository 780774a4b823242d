#include "base/context.h"

#include <cstdio>

namespace dscc {

Context::~Context() {
    // A run stopped part-way may leave its files open.
    if (lex.input.file) std::fclose(lex.input.file);
    if (output.output_file) std::fclose(output.output_file);
}

}  // namespace dscc
