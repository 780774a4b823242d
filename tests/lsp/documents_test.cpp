// The server's pieces in process: the documents' positions and edits, and
// the framing of the byte stream.
#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>
#include <string>

#include "lsp/documents.h"
#include "lsp/framing.h"

using namespace dscc::lsp;

namespace {

// "é" is two bytes and one UTF-16 unit, "€" three bytes and one unit, the
// emoji four bytes and two units.
const std::string text = "ab\r\n\xC3\xA9x\xE2\x82\xAC!\n\xF0\x9F\x98\x80z\nlast";

TEST(LspDocuments, PositionsCountUtf16UnitsOrBytes) {
    Document d(text, 1);
    ASSERT_EQ(d.line_count(), 4);
    EXPECT_EQ(d.line(0), "ab") << "the carriage return is no part of the line";
    struct Case {
        Position p;
        size_t utf16_offset;
        size_t utf8_offset;
    } cases[] = {
        {{0, 2}, 2, 2},
        {{1, 1}, 6, 5},     // behind é; in bytes, inside it
        {{1, 3}, 10, 7},    // behind €
        {{1, 99}, 11, 11},  // past the line's end: its end
        {{2, 2}, 16, 14},   // behind the emoji
        {{3, 4}, 22, 22},
        {{9, 0}, text.size(), text.size()},  // past the last line: the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(d.offset_of(c.p, Encoding::utf16), c.utf16_offset) << c.p.line << ":" << c.p.character;
        EXPECT_EQ(d.offset_of(c.p, Encoding::utf8), c.utf8_offset) << c.p.line << ":" << c.p.character;
    }
    Position p = d.position_of(10, Encoding::utf16);
    EXPECT_EQ(p.line, 1);
    EXPECT_EQ(p.character, 3);
    p = d.position_of(16, Encoding::utf16);
    EXPECT_EQ(p.character, 2);
}

TEST(LspDocuments, ALoneCarriageReturnEndsALine) {
    Document d("a\rb\r\nc\r", 1);
    ASSERT_EQ(d.line_count(), 4);
    EXPECT_EQ(d.line(0), "a");
    EXPECT_EQ(d.line(1), "b");
    EXPECT_EQ(d.line(2), "c");
    EXPECT_EQ(d.line(3), "");
    EXPECT_TRUE(d.has_lone_returns());
    // A line feed behind the first return makes it one line end with it.
    d.replace({{1, 0}, {1, 0}}, "\n", Encoding::utf16);
    EXPECT_EQ(d.text(), "a\r\nb\r\nc\r");
    EXPECT_EQ(d.line(1), "b");
    d.replace({{2, 1}, {3, 0}}, "", Encoding::utf16);
    EXPECT_EQ(d.text(), "a\r\nb\r\nc");
    EXPECT_FALSE(d.has_lone_returns());
}

TEST(LspDocuments, IncrementalEditsApplyInOrder) {
    Document d(text, 1);
    d.replace({{1, 1}, {1, 2}}, "Y", Encoding::utf16);       // x -> Y
    d.replace({{0, 0}, {1, 0}}, "", Encoding::utf16);        // the first line goes
    d.replace({{1, 2}, {2, 0}}, "-", Encoding::utf16);       // the emoji's line joins the last
    EXPECT_EQ(d.text(), "\xC3\xA9Y\xE2\x82\xAC!\n\xF0\x9F\x98\x80-last");
    EXPECT_EQ(d.line_count(), 2);
    d.replace({{1, 0}, {0, 0}}, "^", Encoding::utf16);       // a range given backwards
    EXPECT_EQ(d.text().substr(0, 1), "^");
}

// The line index kept up edit by edit must be the one a fresh document of
// the same text has: edits across line ends, inserting and removing
// several, at the start and the end of the text, in CR LF lines, and lone
// carriage returns, which an edit may join to a line feed or part from it.
TEST(LspDocuments, TheLineIndexFollowsEveryEdit) {
    const char* pieces[] = {"",     "x",     "\n", "\r\n", "a\nb\nc", "\n\n", "\xF0\x9F\x98\x80\n", "long line\r\n",
                            "\r",   "a\rb", "\r\r"};
    Document d(text, 1);
    std::mt19937 random(7);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int step = 0; step < 2000; ++step) {
        auto position = [&] { return Position{pick(d.line_count() + 1), pick(6)}; };
        Range r{position(), position()};
        std::string piece = pieces[pick(static_cast<int>(std::size(pieces)))];
        d.replace(r, piece, step % 2 ? Encoding::utf8 : Encoding::utf16);
        Document fresh(d.text(), 1);
        ASSERT_EQ(d.line_count(), fresh.line_count()) << "step " << step;
        ASSERT_EQ(d.has_lone_returns(), fresh.has_lone_returns()) << "step " << step;
        for (int l = 0; l < d.line_count(); ++l) ASSERT_EQ(d.line(l), fresh.line(l)) << "step " << step << " line " << l;
        for (int l = 0; l <= d.line_count(); ++l)
            ASSERT_EQ(d.offset_of({l, 3}, Encoding::utf16), fresh.offset_of({l, 3}, Encoding::utf16)) << "step " << step;
    }
}

struct FrameCase {
    const char* name;
    std::string bytes;
    std::vector<Frame::Kind> kinds;  // what the reader makes of them, in order
};

TEST(LspFraming, TheReaderFindsEveryMessageItCan) {
    const FrameCase cases[] = {
        {"Two", "Content-Length: 2\r\n\r\n{}Content-Length: 4\r\n\r\nnull", {Frame::message, Frame::message}},
        {"OtherHeadersAndCase", "content-length: 2\r\nContent-Type: x\r\n\r\n{}", {Frame::message}},
        {"NoLength", "Content-Type: x\r\n\r\nContent-Length: 2\r\n\r\n{}", {Frame::bad_header, Frame::message}},
        {"NotANumber", "Content-Length: 2x\r\n\r\nContent-Length: 2\r\n\r\n{}", {Frame::bad_header, Frame::message}},
        {"TooManyDigits", "Content-Length: 99999999999999999999\r\n\r\n", {Frame::bad_header}},
        {"RestOfAShortBody", "Content-Length: 1\r\n\r\n{}Content-Length: 2\r\n\r\n{}", {Frame::message, Frame::message}},
        {"TooLarge", "Content-Length: 999999999999\r\n\r\n", {Frame::too_large}},
        {"CutShort", "Content-Length: 10\r\n\r\n{}", {}},
        {"OverlongHeader", std::string(10000, 'x') + "\r\n\r\nContent-Length: 2\r\n\r\n{}", {Frame::bad_header, Frame::message}},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes);
        FrameReader reader(in);
        std::vector<Frame::Kind> kinds;
        for (Frame f = reader.next(); f.kind != Frame::end; f = reader.next()) kinds.push_back(f.kind);
        EXPECT_EQ(kinds, c.kinds);
    }
}

}  // namespace
