// The message reference (docs/messages.md, built into the server): the
// entry of one message, for a hover on a line that reports it.
#pragma once

#include <string>

namespace dscc::lsp {

// The entry's text in Markdown, its heading in bold; empty when the
// reference has no entry for the number.
std::string message_reference(bool warning, int number);

}  // namespace dscc::lsp
