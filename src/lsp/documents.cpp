#include "lsp/documents.h"

#include <algorithm>
#include <cstring>

namespace dscc::lsp {

namespace {

// The bytes of the UTF-8 sequence that c begins, and its UTF-16 units.
int sequence_bytes(unsigned char c) {
    if (c < 0xC0) return 1;
    if (c < 0xE0) return 2;
    if (c < 0xF0) return 3;
    return 4;
}

}  // namespace

// Whether a line ends behind text_[i]: a line feed, or a carriage return
// that no line feed follows (the protocol's three line ends).
bool Document::ends_line(size_t i) const {
    char c = text_[i];
    return c == '\n' || (c == '\r' && (i + 1 == text_.size() || text_[i + 1] != '\n'));
}

void Document::index() {
    line_starts_.assign(1, 0);
    const char* data = text_.data();
    size_t n = text_.size();
    lone_returns_ = 0;
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', n - static_cast<size_t>(p - data))));) {
        ++p;
        line_starts_.push_back(static_cast<size_t>(p - data));
    }
    // Lone carriage returns are rare: only where there are any is the index
    // built again byte by byte, to end lines at them too.
    for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\r', n - static_cast<size_t>(p - data))));) {
        if (static_cast<size_t>(++p - data) == n || *p != '\n') ++lone_returns_;
    }
    if (lone_returns_ == 0) return;
    line_starts_.assign(1, 0);
    for (size_t i = 0; i < n; ++i)
        if (ends_line(i)) line_starts_.push_back(i + 1);
}

std::string_view Document::line(int number) const {
    if (number < 0 || number >= line_count()) return {};
    size_t begin = line_starts_[static_cast<size_t>(number)];
    size_t end = number + 1 < line_count() ? line_starts_[static_cast<size_t>(number) + 1] - 1 : text_.size();
    if (end > begin && text_[end - 1] == '\r') --end;
    return std::string_view(text_).substr(begin, end - begin);
}

int Document::units_of(std::string_view line, size_t bytes, Encoding e) {
    bytes = std::min(bytes, line.size());
    if (e == Encoding::utf8) return static_cast<int>(bytes);
    int units = 0;
    for (size_t i = 0; i < bytes;) {
        int n = sequence_bytes(static_cast<unsigned char>(line[i]));
        units += n == 4 ? 2 : 1;
        i += static_cast<size_t>(n);
    }
    return units;
}

size_t Document::bytes_of(std::string_view line, int units, Encoding e) {
    if (units <= 0) return 0;
    if (e == Encoding::utf8) return std::min(static_cast<size_t>(units), line.size());
    size_t i = 0;
    for (int u = 0; i < line.size() && u < units;) {
        int n = sequence_bytes(static_cast<unsigned char>(line[i]));
        u += n == 4 ? 2 : 1;
        i += static_cast<size_t>(n);
    }
    return std::min(i, line.size());
}

size_t Document::offset_of(Position p, Encoding e) const {
    if (p.line < 0) return 0;
    if (p.line >= line_count()) return text_.size();
    std::string_view l = line(p.line);
    return line_starts_[static_cast<size_t>(p.line)] + bytes_of(l, p.character, e);
}

Position Document::position_of(size_t offset, Encoding e) const {
    offset = std::min(offset, text_.size());
    auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset);
    int number = static_cast<int>(after - line_starts_.begin()) - 1;
    size_t begin = line_starts_[static_cast<size_t>(number)];
    return {number, units_of(line(number), offset - begin, e)};
}

void Document::replace(const Range& range, const std::string& text, Encoding e) {
    size_t begin = offset_of(range.start, e);
    size_t end = offset_of(range.end, e);
    if (end < begin) std::swap(begin, end);
    // Carriage returns counted before and after: a lone one ends a line,
    // and an edit may part or join a return and a line feed beside it.
    size_t lo = begin > 0 ? begin - 1 : 0;
    auto returns = [this](size_t from, size_t to) {
        size_t n = 0;
        for (size_t i = from; i < std::min(to, text_.size()); ++i) n += text_[i] == '\r' && ends_line(i);
        return n;
    };
    lone_returns_ -= returns(lo, end + 1);
    text_.replace(begin, end - begin, text);
    lone_returns_ += returns(lo, begin + text.size() + 1);
    // Only the index from the change on moves: the line ends behind the
    // bytes from the one before the change to its last are found again,
    // and later starts shift. Indexing the whole text again made a change
    // of many ranges cost the square of the document.
    auto first = std::lower_bound(line_starts_.begin(), line_starts_.end(), std::max<size_t>(begin, 1));
    auto last = std::upper_bound(first, line_starts_.end(), end);
    size_t removed = end - begin;
    std::vector<size_t> found;
    for (size_t i = lo; i < begin + text.size(); ++i)
        if (ends_line(i)) found.push_back(i + 1);
    size_t at = static_cast<size_t>(first - line_starts_.begin());
    first = line_starts_.erase(first, last);
    line_starts_.insert(first, found.begin(), found.end());
    for (size_t i = at + found.size(); i < line_starts_.size(); ++i) line_starts_[i] = line_starts_[i] - removed + text.size();
}

void Document::set_text(std::string text) {
    text_ = std::move(text);
    index();
}

Document& DocumentStore::open(const std::string& uri, std::string text, long long version) {
    Document& d = documents_[uri];
    d = Document(std::move(text), version);
    return d;
}

Document* DocumentStore::find(const std::string& uri) {
    auto it = documents_.find(uri);
    return it == documents_.end() ? nullptr : &it->second;
}

}  // namespace dscc::lsp
