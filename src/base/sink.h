// Where all console text of a compilation goes. The console program prints
// it; a caller that wants the reports as data (an editor's language server)
// puts a sink of its own in the context.
#pragma once

#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>

#include "base/messages.h"

namespace dscc {

// One report, as the diagnostics make it.
struct Report {
    MessageKind kind;
    int number;         // 0 for the fatal end of a run
    bool fatal;         // the run ends with this report
    std::string file;
    int line;
    std::string text;   // the words, filled in, and the item
    // The read position on the line at the moment of the report, for a
    // caller that marks the word (an editor); the console shows no column.
    int column = -1;
    // False for a report found once the input is read, which names no line
    // ("file: warning 1: ..."): the console prints it without the empty
    // line that the first numbered report puts after the progress dots.
    bool has_line = true;
};

// The report as the console prints it, with its line end.
std::string console_line(const Report& report);

class Sink {
public:
    virtual ~Sink() = default;
    virtual void report(const Report& report) = 0;
    // Everything else for standard output: the banner, progress dots,
    // "Creating disassembler file", the table-space line, the lint lines, and
    // lines of their own such as the full-disk line.
    virtual void text(std::string_view text) = 0;
    // For standard error: the usage line and where a template was looked for.
    virtual void error_text(std::string_view text) = 0;
    // Standard output is complete up to here (before standard error is used).
    virtual void flush() = 0;
};

// The console: reports as "file(line): error N: words item" lines, the first
// one after an empty line that ends the progress dots. Where the text goes
// is the subclass's: streams or C files.
class ConsoleSink : public Sink {
public:
    void report(const Report& report) override;

private:
    bool reported_ = false;
};

// The console on C++ streams, for callers in process and tests.
class StreamConsoleSink final : public ConsoleSink {
public:
    StreamConsoleSink(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    void text(std::string_view text) override { out_ << text; }
    void error_text(std::string_view text) override { err_ << text; }
    void flush() override { out_.flush(); }

private:
    std::ostream& out_;
    std::ostream& err_;
};

// The console on C files, for the program itself: it needs no stream or
// locale set-up at start.
class FileConsoleSink final : public ConsoleSink {
public:
    FileConsoleSink(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}
    void text(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), out_); }
    void error_text(std::string_view text) override { std::fwrite(text.data(), 1, text.size(), err_); }
    void flush() override { std::fflush(out_); }

private:
    std::FILE* out_;
    std::FILE* err_;
};

}  // namespace dscc
