/*
 * Cuts one message's entry out of the built-in Markdown reference and sets its heading in bold.
 * The pieces are joined on the first call and kept; each call searches the joined text for the
 * heading, and the entry runs to the next heading or the end of the text.
 */
#include "lsp/message_reference.h"

#include <cstddef>

namespace dscc::lsp {

// Made by the build from docs/messages.md, in pieces that every compiler
// takes as one string literal each.
extern const char* const messages_md_parts[];
extern const size_t messages_md_part_count;

namespace {

const std::string& reference_text() {
    static const std::string text = [] {
        std::string t;
        for (size_t i = 0; i < messages_md_part_count; ++i) t += messages_md_parts[i];
        return t;
    }();
    return text;
}

}  // namespace

std::string message_reference(bool warning, int number) {
    const std::string& text = reference_text();
    // The colon ends the number, so 1 does not match "error 19:"; the leading line feed pins the
    // match to a line start.
    const std::string heading = std::string("\n### ") + (warning ? "warning " : "error ") + std::to_string(number) + ":";
    size_t at = text.find(heading);
    if (at == std::string::npos) return {};
    size_t title_end = text.find('\n', at + 1);
    if (title_end == std::string::npos) return {};
    size_t end = text.find("\n#", title_end);
    if (end == std::string::npos) end = text.size();
    // at + 5 steps over the line feed, "###" and the space.
    std::string title = text.substr(at + 5, title_end - at - 5);  // "error 19: `words`"
    size_t colon = title.find(':');
    std::string body = text.substr(title_end + 1, end - title_end - 1);
    while (!body.empty() && (body.back() == '\n' || body.back() == ' ')) body.pop_back();
    return "**" + title.substr(0, colon) + "**" + title.substr(colon) + "\n\n" + body;
}

}  // namespace dscc::lsp
