// The documents the client has open: their text as the client last sent
// it, whole or as changes to ranges, and the translation between the
// protocol's positions (a line and a column counted in UTF-16 code units,
// or in bytes when the client agreed to UTF-8) and byte offsets.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dscc::lsp {

struct Position {
    int line = 0;
    int character = 0;
};

struct Range {
    Position start;
    Position end;
};

enum class Encoding { utf16, utf8 };

class Document {
public:
    Document() = default;
    Document(std::string text, long long version) : text_(std::move(text)), version_(version) { index(); }

    const std::string& text() const { return text_; }
    long long version() const { return version_; }
    int line_count() const { return static_cast<int>(line_starts_.size()); }
    // A line without its line end. Lines end as the protocol has them: at a
    // line feed, a carriage return and line feed, or a lone carriage return.
    std::string_view line(int number) const;
    // Whether a carriage return without a line feed ends a line somewhere;
    // the compiler reads one as a character of its line.
    bool has_lone_returns() const { return lone_returns_ > 0; }

    // Positions past a line's end or past the last line are taken as the end
    // of that line or of the text, as the protocol asks.
    size_t offset_of(Position p, Encoding e) const;
    Position position_of(size_t offset, Encoding e) const;
    // Columns within one line: bytes to the encoding's units and back.
    static int units_of(std::string_view line, size_t bytes, Encoding e);
    static size_t bytes_of(std::string_view line, int units, Encoding e);

    void replace(const Range& range, const std::string& text, Encoding e);
    void set_text(std::string text);
    void set_version(long long version) { version_ = version; }

private:
    void index();
    bool ends_line(size_t i) const;
    std::string text_;
    size_t lone_returns_ = 0;
    long long version_ = 0;
    std::vector<size_t> line_starts_{0};
};

class DocumentStore {
public:
    Document& open(const std::string& uri, std::string text, long long version);
    Document* find(const std::string& uri);
    void close(const std::string& uri) { documents_.erase(uri); }

private:
    std::map<std::string, Document> documents_;
};

}  // namespace dscc::lsp
