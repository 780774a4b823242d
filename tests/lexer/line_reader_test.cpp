#include <gtest/gtest.h>

#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "base/context.h"
#include "lexer/keywords.h"
#include "lexer/line_reader.h"
#include "lexer/text_pool.h"
#include "tables/table_parser.h"

using namespace dscc;

namespace {

// The line reader finds a header; the table reader reads its name, as every
// section reader does, and ends the lines of the table it was in.
int next_line_code(Context& ctx) { return next_table_line(ctx).code; }

struct Reader : ::testing::Test {
    std::ostringstream out, err;
    Context ctx{out, err};
    void SetUp() override { ctx.driver.input_name = "t.dsc"; }
    void load(const std::string& text) { set_input_text(ctx, text); }
    std::string rest() const { return ctx.lex.line_buffer + ctx.lex.cursor; }
    // Reads codes until the run stops or the input ends.
    int stopped_code(const std::string& text) {
        load(text);
        try {
            while (next_line_code(ctx) != LINE_EOF) {
            }
        } catch (const RunStopped& stop) {
            return stop.exit_code;
        }
        return 0;
    }
    void declare(const char* name, int16_t code) {
        ctx.decl.table_names[ctx.decl.table_name_count++] = {name, code};
    }
};

TEST_F(Reader, DosAndUnixLineEndsReadTheSame) {
    load("ab\r\ncd\ne\rf\r\n");
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_STREQ(ctx.lex.line_buffer, "ab\n");
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_STREQ(ctx.lex.line_buffer, "cd\n");
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_STREQ(ctx.lex.line_buffer, "e\rf\n");  // a lone carriage return is kept
    EXPECT_EQ(read_line(ctx), -1);
    EXPECT_EQ(ctx.lex.line_number, 4);
}

// A byte-order mark at the very start is passed over, so a header on the
// first line is one; anywhere else its bytes are text like any other.
TEST_F(Reader, ByteOrderMarkOnlyAtTheStartIsPassedOver) {
    load("\xEF\xBB\xBF%%DEF\n\xEF\xBB\xBFx\n");
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_STREQ(ctx.lex.line_buffer, "%%DEF\n");
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_STREQ(ctx.lex.line_buffer, "\xEF\xBB\xBFx\n");
    for (const char* text : {"\xEF\xBB\xBF", "\xEF\xBB", "\xEF"}) {
        SCOPED_TRACE(std::string(text).size());
        load(text);
        if (std::string(text).size() == 3) {
            EXPECT_EQ(read_line(ctx), -1);  // nothing but the mark: an empty file
        } else {
            ASSERT_EQ(read_line(ctx), 0);
            EXPECT_EQ(std::string(ctx.lex.line_buffer), text);
        }
    }
}

TEST_F(Reader, LineLengthLimit) {
    struct Case {
        int length;
        bool crlf;
        bool too_long;
    } cases[] = {{254, false, false}, {254, true, false}, {255, false, true}, {255, true, true}};
    for (const Case& c : cases) {
        std::ostringstream o;
        Context local(o, err);
        set_input_text(local, std::string(c.length, 'a') + (c.crlf ? "\r\n" : "\n") + "next\n");
        read_line(local);
        EXPECT_EQ(o.str().find("error 100: input line too long") != std::string::npos, c.too_long)
            << c.length << (c.crlf ? " crlf" : "");
    }
}

TEST_F(Reader, OverLongLineComesBackInPieces) {
    load(std::string(300, 'x') + "\nnext\n");
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_EQ(std::string(ctx.lex.line_buffer), std::string(256, 'x'));
    EXPECT_EQ(out.str(), "\n\nt.dsc(1): error 100: input line too long\n");
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_EQ(std::string(ctx.lex.line_buffer), std::string(44, 'x') + "\n");
    EXPECT_EQ(ctx.lex.line_number, 2);
    ASSERT_EQ(read_line(ctx), 0);
    EXPECT_STREQ(ctx.lex.line_buffer, "next\n");
}

// The lines a description reads as: a CRLF is one newline, and a line ends
// at its newline or after 256 characters.
std::vector<std::string> model_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size();) {
        char c = text[i++];
        if (c == '\r' && i < text.size() && text[i] == '\n') c = text[i++];
        line += c;
        if (c == '\n' || line.size() == MAX_LINE_READ) {
            lines.push_back(line);
            line.clear();
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Appends filler lines to text, and one line cut to make it end exactly at
// size; gives the count of lines added.
int fill_to(std::string& text, int size, const std::string& filler_line) {
    int lines = 1;
    for (; static_cast<int>(text.size()) + 200 < size; ++lines) text += filler_line;
    text += std::string(size - static_cast<int>(text.size()) - 1, 'q') + "\n";
    return lines;
}

// A context that reads text, its console kept.
struct TextRun {
    std::ostringstream out, err;
    std::unique_ptr<Context> ctx = std::make_unique<Context>(out, err);
    explicit TextRun(const std::string& text) {
        ctx->driver.input_name = "t.dsc";
        set_input_text(*ctx, text);
    }
};

// Every tricky line read where it lies whole in an input block and where it
// runs over the end of one, for each of several distances from that end.
TEST(ReaderBlocks, LinesReadTheSameWhereverTheyFall) {
    const std::string tricky = std::string(254, 'a') + "\r\n" + std::string(255, 'b') + "\r\n" +
                               std::string(255, 'c') + "\n" + std::string(256, 'd') + "\n" +
                               std::string(300, 'e') + "\r\n" + "f\r\r\n" + "g\rh\n" + "\r\n" + "\n" +
                               std::string(255, 'i') + "\r" + "j\n" + "k\0l\n" + "last";
    for (int distance : {1, 2, 3, 100, 255, 256, 257, 258, 300, 600}) {
        // Padding lines of 100 characters that place the tricky text
        // `distance` bytes before the end of the first block.
        std::string text;
        fill_to(text, InputSource::BLOCK - distance, std::string(99, 'p') + "\n");
        ASSERT_EQ(static_cast<int>(text.size()), InputSource::BLOCK - distance);
        text += tricky;

        TextRun run(text);
        std::vector<std::string> read;
        while (read_line(*run.ctx) == 0) read.push_back(run.ctx->lex.line_buffer);
        std::vector<std::string> expected;
        for (const std::string& line : model_lines(text)) expected.push_back(line.c_str());  // up to a NUL
        EXPECT_EQ(read, expected) << "distance " << distance;
    }
}

// A long comment whose end lies at several distances from the end of an
// input block: the lines inside it count and make their dots, and it ends
// exactly at its "*/", not at a '*' and '/' on two lines or hidden behind
// a zero byte.
TEST(ReaderBlocks, CommentsEndWhereverTheyFall) {
    const std::string lures = "a line that ends in a star *\n/ and one that begins with a slash\r\n" +
                              std::string("behind a zero\0 */ is no end\n", 28) + std::string(300, 'x') + "\n";
    for (int distance : {1, 2, 3, 100, 255, 256, 257, 258, 300, 600}) {
        std::string text = "/*\n" + lures;
        int lines = 6;  // the over-long line reads as two
        lines += fill_to(text, InputSource::BLOCK - distance, " * a comment line / with a slash and a star * in it\n");
        text += "*/ tail\n";
        lines += 1;

        TextRun run(text);
        ASSERT_EQ(next_line(*run.ctx), LINE_TEXT) << "distance " << distance;
        EXPECT_STREQ(run.ctx->lex.line_buffer + run.ctx->lex.cursor, "tail\n") << "distance " << distance;
        EXPECT_EQ(run.ctx->lex.line_number, lines) << "distance " << distance;
        // The one error (the over-long line) comes after the first dots.
        EXPECT_EQ(run.out.str(), "\n\nt.dsc(5): error 100: input line too long\n") << "distance " << distance;
    }
}

// Where the comment is clean, every 25th line makes a dot.
TEST(ReaderBlocks, CommentLinesMakeTheirDots) {
    std::string text = "/*\n";
    for (int i = 0; i < 4000; ++i) text += " * line\r\n";
    text += "*/ tail\n";
    TextRun run(text);
    ASSERT_EQ(next_line(*run.ctx), LINE_TEXT);
    EXPECT_EQ(run.ctx->lex.line_number, 4002);
    EXPECT_EQ(run.out.str(), std::string(4002 / 25, '.'));
}

TEST_F(Reader, ProgressDotsAndTheClosingLine) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "/* */\n";
    load(text);
    EXPECT_EQ(next_line_code(ctx), LINE_EOF);
    EXPECT_EQ(out.str(), "..\nCreating disassembler file\n");
}

TEST_F(Reader, ClosingLineAfterWarningsAndNoneAfterErrors) {
    load("");
    ctx.diag.warning_count = 1;
    EXPECT_EQ(read_line(ctx), -1);
    EXPECT_EQ(out.str(), "\nCreating disassembler file\n");
    out.str("");
    ctx.diag.error_count = 1;
    EXPECT_EQ(read_line(ctx), -1);
    EXPECT_EQ(out.str(), "");
}

TEST_F(Reader, SectionHeaders) {
    struct Case {
        const char* text;
        int code;
    } cases[] = {
        {"%%format\n", LINE_FORMAT_HEADER}, {"%% EQU\n", LINE_EQU_HEADER},
        {"%%\\\nDEF\n", LINE_DEF_HEADER},   {"   %%START rest\n", LINE_START_HEADER},
        {"%% /* c */ Format\n", LINE_FORMAT_HEADER},
    };
    for (const Case& c : cases) {
        std::ostringstream o;
        Context local(o, err);
        set_input_text(local, c.text);
        EXPECT_EQ(next_line_code(local), c.code) << c.text;
        EXPECT_EQ(local.diag.error_count, 0u) << c.text << o.str();
    }
}

TEST_F(Reader, HeaderLeavesTheCursorBehindTheName) {
    load("%%START rest\n");
    EXPECT_EQ(next_line_code(ctx), LINE_START_HEADER);
    EXPECT_EQ(rest(), " rest\n");
}

TEST_F(Reader, DeclaredTablesComeBeforeSectionKeywords) {
    declare("start", 0xC1);
    load("%%start\n%%START\n");
    EXPECT_EQ(next_line_code(ctx), LINE_TABLE_HEADER);
    EXPECT_EQ(ctx.tables.current_table_code, 0xC1);
    EXPECT_EQ(next_line_code(ctx), LINE_START_HEADER);
    EXPECT_EQ(next_line_code(ctx), LINE_EOF);
    EXPECT_EQ(ctx.tables.current_table_code, 0);
}

TEST_F(Reader, BadHeadersEndTheRun) {
    EXPECT_EQ(stopped_code("%%\n"), 1);
    EXPECT_EQ(out.str(),
              "\n\nt.dsc(1): error 105: syntax error: missing '\\' \n"
              "t.dsc(1): error 99: missing identifier\n"
              "t.dsc(1): error 19: undeclared table name:\n");
}

TEST_F(Reader, SinglePercentHeader) {
    EXPECT_EQ(stopped_code("%FORMAT\n"), 1);
    EXPECT_EQ(out.str(),
              "\n\nt.dsc(1): error 101: syntax error: illegal section header\n"
              "t.dsc(1): error 19: undeclared table name: ORMAT\n");
}

TEST_F(Reader, LineCodes) {
    load("  (a)\n!x!\n0x1\n\n  /* only a comment */  \nword\n");
    EXPECT_EQ(next_line_code(ctx), LINE_TABLE_LINE);
    EXPECT_EQ(rest(), "(a)\n");
    EXPECT_EQ(next_line_code(ctx), LINE_TABLE_LINE);
    EXPECT_EQ(next_line_code(ctx), LINE_TABLE_LINE);
    EXPECT_EQ(next_line_code(ctx), LINE_TEXT);
    EXPECT_EQ(rest(), "word\n");
    EXPECT_EQ(ctx.lex.line_number, 6);
    EXPECT_EQ(next_line_code(ctx), LINE_EOF);
}

TEST_F(Reader, CommentsAndSlashes) {
    struct Case {
        const char* text;
        const char* rest;
    } cases[] = {
        {"a / b\n", "b\n"},                 // after stepping over 'a'
        {"// note\n", "note\n"},
        {"/* a /* b */ c */\n", "c */\n"},  // comments do not nest
        {"/* x **/ y\n", "y\n"},
        {"/* one\n two */ \\\n three\n", "three\n"},  // a backslash after a comment continues
    };
    for (const Case& c : cases) {
        std::ostringstream o;
        Context local(o, err);
        set_input_text(local, c.text);
        read_line(local);
        if (c.text[0] == 'a') {
            step_over(local);
        }
        skip_blanks(local);
        EXPECT_EQ(std::string(local.lex.line_buffer + local.lex.cursor), c.rest) << c.text;
    }
}

TEST_F(Reader, UnclosedCommentEndsTheRun) {
    EXPECT_EQ(stopped_code("%%FORMAT\n  /* open\n\nstill\n"), 1);
    EXPECT_EQ(out.str(),
              "\nCreating disassembler file\n\n\nt.dsc(5): error 103: syntax error: unexpected EOF\n"
              "t.dsc(2): error 104: syntax error: last '{', '!', '\"' or '/*' was here\n");
}

TEST_F(Reader, EndOfInputOnTheLastLineOfAComment) {
    // The closing line is printed before the errors that follow it.
    load("/* open");
    try {
        next_line_code(ctx);
        FAIL();
    } catch (const RunStopped&) {
    }
    EXPECT_EQ(out.str(),
              "\nCreating disassembler file\n\n\nt.dsc(2): error 103: syntax error: unexpected EOF\n"
              "t.dsc(1): error 104: syntax error: last '{', '!', '\"' or '/*' was here\n");
}

TEST_F(Reader, LongChainsOfCommentsDoNotExhaustTheStack) {
    std::string text = "/*\n";
    for (int i = 0; i < 200000; ++i) text += "*/ /*\n";
    text += "*/\n%%FORMAT\n";
    load(text);
    EXPECT_EQ(next_line_code(ctx), LINE_FORMAT_HEADER);
    EXPECT_EQ(ctx.diag.error_count, 0u);
}

TEST_F(Reader, PendingLinesAtAHeader) {
    declare("ops", 0xC3);
    declare("vals", 0x40);
    declare("idx", 0x80);
    load("%%ops\n%%vals\n%%idx\n%%FORMAT\n");
    EXPECT_EQ(next_line_code(ctx), LINE_TABLE_HEADER);
    ctx.tables.pending_lines = 2;
    EXPECT_EQ(next_line_code(ctx), LINE_TABLE_HEADER);
    EXPECT_EQ(ctx.tables.pending_lines, 0);
    ctx.tables.pending_lines = 1;
    EXPECT_EQ(next_line_code(ctx), LINE_TABLE_HEADER);
    ctx.tables.pending_lines = 1;
    EXPECT_EQ(next_line_code(ctx), LINE_FORMAT_HEADER);
    ctx.tables.pending_lines = 1;
    EXPECT_EQ(next_line_code(ctx), LINE_EOF);
    EXPECT_EQ(ctx.tables.pending_lines, 0);
    EXPECT_EQ(out.str(),
              "\n\nt.dsc(2): error 102: missing command chain in: ops\n"
              "t.dsc(3): warning 7: missing command chain in value table\n");
}

TEST_F(Reader, SkipBlanksContinuedRequiresMore) {
    load("   \n");
    read_line(ctx);
    skip_blanks_continued(ctx, true);
    EXPECT_EQ(out.str(), "\n\nt.dsc(1): error 105: syntax error: missing '\\' \n");
}

TEST_F(Reader, SkipAcrossLines) {
    load("  \\ dropped\n\n   x\n");
    read_line(ctx);
    skip_blanks_across_lines(ctx);
    EXPECT_EQ(rest(), "x\n");
    EXPECT_EQ(ctx.lex.line_number, 3);
}

TEST(Keywords, LookupsMatchInOrder) {
    const KeywordEntry table[] = {{"FORMAT", 4}, {"Dup", 1}, {"Dup", 2}};
    EXPECT_EQ(find_keyword("format", table, true), &table[0]);
    EXPECT_EQ(find_keyword("Format", table, true), &table[0]);
    EXPECT_EQ(find_keyword("format", table, false), nullptr);
    EXPECT_EQ(find_keyword("Format", table, false), nullptr);
    EXPECT_EQ(find_keyword("FORMA", table, true), nullptr);
    EXPECT_EQ(find_keyword("Dup", table, false)->code, 1);
    EXPECT_EQ(find_keyword_by_code(2, table), &table[2]);
    EXPECT_EQ(find_keyword_by_code(9, table), nullptr);
    EXPECT_EQ(find_name_index("Dup", table), 1);
    EXPECT_EQ(find_name_index("dup", table), -1);
    // A table that grows is looked up in the part filled so far.
    const std::span<const KeywordEntry> filled(table, 1);
    EXPECT_EQ(find_keyword("Dup", filled, false), nullptr);
    EXPECT_EQ(find_keyword_by_code(1, filled), nullptr);
    EXPECT_EQ(find_name_index("Dup", filled), -1);
    EXPECT_EQ(find_name_index("FORMAT", filled), 0);
}

TEST_F(Reader, Identifiers) {
    load("_abc 1abc a_1b+ x\n");
    read_line(ctx);
    char out_name[32];
    EXPECT_EQ(read_identifier(ctx, out_name, sizeof out_name), -1);
    EXPECT_STREQ(out_name, "");
    EXPECT_EQ(rest(), "_abc 1abc a_1b+ x\n");
    ctx.lex.cursor = 5;
    EXPECT_EQ(read_identifier(ctx, out_name, sizeof out_name), -1);
    EXPECT_EQ(ctx.lex.cursor, 5);
    ctx.lex.cursor = 10;
    EXPECT_EQ(read_identifier(ctx, out_name, sizeof out_name), 0);
    EXPECT_STREQ(out_name, "a_1b");
    EXPECT_EQ(rest(), "+ x\n");
    EXPECT_EQ(ctx.diag.error_count, 2u);
}

TEST_F(Reader, ScratchAndCommittedNames) {
    load("first second third\n");
    read_line(ctx);
    const char* scratch = read_name(ctx, false);
    EXPECT_STREQ(scratch, "first");
    EXPECT_EQ(ctx.lex.text_pool_next, 0);
    skip_blanks(ctx);
    const char* kept = read_name(ctx, true);
    EXPECT_STREQ(kept, "second");
    EXPECT_EQ(scratch, kept);  // the scratch name was overwritten
    EXPECT_EQ(ctx.lex.text_pool_next, 7);
    skip_blanks(ctx);
    EXPECT_STREQ(read_name(ctx, false), "third");
    EXPECT_STREQ(kept, "second");
}

TEST_F(Reader, NamesNearThePoolEndAreKeptWhole) {
    // Either side of where a whole line no longer fits behind the pool's
    // next text: a name that fits is kept whole, without a report.
    for (int offset : {LINE_BUFFER_SIZE + 1, LINE_BUFFER_SIZE, 202, 201}) {
        SCOPED_TRACE(offset);
        load(std::string(200, 'n') + " x\n");
        read_line(ctx);
        ctx.lex.text_pool_next = TEXT_POOL_SIZE - offset;
        const char* name = read_name(ctx, true);
        EXPECT_EQ(name, ctx.lex.text_pool + TEXT_POOL_SIZE - offset);
        EXPECT_EQ(std::string(name), std::string(200, 'n'));
        EXPECT_EQ(ctx.lex.text_pool_next, TEXT_POOL_SIZE - offset + 201);
        EXPECT_EQ(rest(), " x\n");
    }
    EXPECT_EQ(ctx.diag.error_count, 0u);
}

TEST_F(Reader, NamesNeverPassThePoolEnd) {
    load(std::string(200, 'n') + "\n");
    read_line(ctx);
    ctx.lex.text_pool_next = TEXT_POOL_SIZE - 10;
    const char* name = read_name(ctx, true);
    EXPECT_EQ(out.str(),
              "\n\nt.dsc(1): error 42: maximum number of text symbols in description file (65248) exceeded\n");
    EXPECT_EQ(name, ctx.lex.text_pool + TEXT_POOL_RESCUE);
    EXPECT_EQ(std::string(name), std::string(63, 'n'));
    EXPECT_LE(ctx.lex.text_pool_next, TEXT_POOL_SIZE);
    EXPECT_EQ(rest(), "\n");
}

}  // namespace
