#include "lsp/framing.h"

#include <algorithm>
#include <vector>

#include "base/ascii_fold.h"

namespace dscc::lsp {

namespace {

size_t find_folded(const std::string& text, const char* word) {
    std::string folded = text;
    for (char& c : folded) c = fold_ascii(c);
    return folded.find(word);
}

std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

}  // namespace

// A line up to its line feed, the carriage return before it dropped. An
// overlong line is read to its end but not kept.
bool FrameReader::read_header_line(std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    std::streambuf* buf = in_.rdbuf();
    for (;;) {
        int c = buf->sbumpc();
        if (c == std::char_traits<char>::eof()) return !line.empty() || overlong;
        if (c == '\n') break;
        if (line.size() < MAX_HEADER_LINE)
            line += static_cast<char>(c);
        else
            overlong = true;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

Frame FrameReader::next() {
    Frame frame;
    std::string line;
    bool overlong;
    bool any_header = false;
    bool bad = false;
    std::string reason;
    long long length = -1;
    for (;;) {
        if (!read_header_line(line, overlong)) {
            frame.kind = Frame::end;
            return frame;
        }
        if (line.empty() && !overlong) {
            if (!any_header) continue;  // empty lines between messages
            break;
        }
        any_header = true;
        // A body shorter than its Content-Length said leaves its rest in
        // front of the next header: the header is found behind it.
        size_t field = find_folded(line, "content-length");
        if (field != std::string::npos && field > 0) line.erase(0, field);
        size_t colon = line.find(':');
        if (overlong || colon == std::string::npos) {
            bad = true;
            reason = overlong ? "header line too long" : "header line without ':'";
            continue;
        }
        std::string name = trimmed(line.substr(0, colon));
        std::string value = trimmed(line.substr(colon + 1));
        if (same_folded(name, "Content-Length")) {
            long long n = 0;
            bool digits = !value.empty() && value.size() <= 18;
            // At most 18 digits: the number always fits.
            for (size_t i = 0; digits && i < value.size(); ++i) {
                if (value[i] < '0' || value[i] > '9') digits = false;
                else n = n * 10 + (value[i] - '0');
            }
            if (!digits) {
                bad = true;
                reason = "Content-Length is not a number: " + value.substr(0, 40);
            } else {
                length = n;
            }
        }
    }
    if (bad || length < 0) {
        frame.kind = Frame::bad_header;
        frame.reason = bad ? reason : "header without Content-Length";
        return frame;
    }
    std::streambuf* buf = in_.rdbuf();
    if (static_cast<unsigned long long>(length) > MAX_BODY) {
        // Read and dropped in blocks, so the next message is found.
        std::vector<char> block(65536);
        long long left = length;
        while (left > 0) {
            std::streamsize n = buf->sgetn(block.data(), std::min<long long>(left, static_cast<long long>(block.size())));
            if (n <= 0) break;
            left -= n;
        }
        frame.kind = Frame::too_large;
        frame.reason = "message of " + std::to_string(length) + " bytes is larger than " + std::to_string(MAX_BODY);
        return frame;
    }
    // Room is taken as the bytes come, not for what the header claims: a
    // header alone must not make the server take hundreds of megabytes.
    size_t got = 0;
    while (got < static_cast<size_t>(length)) {
        size_t step = std::min(static_cast<size_t>(length) - got, std::max<size_t>(65536, got));
        frame.body.resize(got + step);
        std::streamsize n = buf->sgetn(frame.body.data() + got, static_cast<std::streamsize>(step));
        if (n < static_cast<std::streamsize>(step)) {
            frame.kind = Frame::end;  // the stream ended inside the body
            return frame;
        }
        got += step;
    }
    frame.kind = Frame::message;
    return frame;
}

void write_frame(std::ostream& out, const std::string& body) {
    out << "Content-Length: " << body.size() << "\r\n\r\n" << body;
    out.flush();
}

}  // namespace dscc::lsp
