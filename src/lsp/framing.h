// The base protocol of a language server: messages framed by a header of
// "Name: value" lines, one of them Content-Length, an empty line, and the
// body of that many bytes. The reader never trusts the stream: a header it
// cannot read is passed over up to the next one it can, a body that is too
// large is skipped, and only the end of the stream ends it.
#pragma once

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

namespace dscc::lsp {

// The largest body read; a larger one is skipped unread.
constexpr size_t MAX_BODY = 256u << 20;
constexpr size_t MAX_HEADER_LINE = 8192;

struct Frame {
    enum Kind { message, bad_header, too_large, end } kind = end;
    std::string body;    // of a message
    std::string reason;  // of a bad header or a body too large
};

class FrameReader {
public:
    explicit FrameReader(std::istream& in) : in_(in) {}
    // The next message, or what was wrong with the bytes in its place.
    Frame next();

private:
    bool read_header_line(std::string& line, bool& overlong);
    std::istream& in_;
};

void write_frame(std::ostream& out, const std::string& body);

}  // namespace dscc::lsp
