// The one place where the server depends on the system: standard input
// and output carry bytes, with no line-end translation.
#pragma once

namespace dscc::lsp {

void use_binary_stdio();

}  // namespace dscc::lsp
