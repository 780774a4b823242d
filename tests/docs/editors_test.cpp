// The Vim syntax file and the TextMate grammar know every section keyword,
// FORMAT keyword and command keyword of the compiler. Where Vim is
// installed, the Vim files are also loaded and the colouring of a sample
// description is checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "lexer/keywords.h"
#include "base/keyword_tables.h"
#include "test_support.h"

using namespace dscc;

using namespace test_support;

namespace {

const std::string vim_dir = source_dir + "/editors/vim";
const std::string vim_syntax = vim_dir + "/syntax/dsc.vim";
const std::string vim_ftdetect = vim_dir + "/ftdetect/dsc.vim";
const std::string textmate_grammar = source_dir + "/editors/textmate/dsc.tmLanguage.json";

// The compiler's keyword tables: section and command keywords from the
// tables it looks them up in, the FORMAT keywords by hand, because their
// table is local to the FORMAT parser.
std::vector<std::string> compiler_keywords() {
    std::vector<std::string> words;
    for (const KeywordEntry& keyword : section_keywords) words.push_back(keyword.name);
    for (const KeywordEntry& keyword : command_keywords) words.push_back(keyword.name);
    for (const char* word : {"TAB", "HEAD", "PODS", "CLOCK", "LABEL", "CLOCKSEQ", "LOGO", "BLOCKSIZE", "SYMBOLIC"})
        words.push_back(word);
    return words;
}

bool is_word_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Whether `word` stands in `text` as a whole word, in the case written.
// The regex word anchors \b, \< and \> count as boundaries.
bool has_word(std::string text, const std::string& word) {
    for (const char* anchor : {"\\b", "\\<", "\\>"})
        for (size_t at = text.find(anchor); at != std::string::npos; at = text.find(anchor, at)) text.replace(at, 2, "  ");
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        bool starts = at == 0 || !is_word_char(text[at - 1]);
        bool ends = at + word.size() == text.size() || !is_word_char(text[at + word.size()]);
        if (starts && ends) return true;
    }
    return false;
}

// The Vim file without its comment lines.
std::string vim_code(const std::string& path) {
    std::istringstream lines(read_file(path));
    std::string code, line;
    while (std::getline(lines, line)) {
        size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos && line[first] != '"') code += line + "\n";
    }
    return code;
}

// Every regular expression of the grammar (the values of "match", "begin"
// and "end"), one per line.
void collect_patterns(const nlohmann::json& node, std::string& out) {
    if (node.is_object()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if ((it.key() == "match" || it.key() == "begin" || it.key() == "end") && it.value().is_string())
                out += it.value().get<std::string>() + "\n";
            else
                collect_patterns(it.value(), out);
        }
    } else if (node.is_array()) {
        for (const auto& item : node) collect_patterns(item, out);
    }
}

TEST(EditorSupport, WordCheckNeedsWholeWords) {
    EXPECT_TRUE(has_word("(TAB|HEAD)", "TAB"));
    EXPECT_TRUE(has_word("\\bCLOCK\\b", "CLOCK"));
    EXPECT_TRUE(has_word("\\<NEXT\\>", "NEXT"));
    EXPECT_FALSE(has_word("CLOCKSEQ", "CLOCK"));
    EXPECT_FALSE(has_word("NEXTPART", "NEXT"));
    EXPECT_FALSE(has_word("hi def link", "DEF"));
    EXPECT_FALSE(has_word("dscFormat", "FORMAT"));
}

TEST(EditorSupport, KeywordTablesAreTheCompilersOwn) {
    std::vector<std::string> words = compiler_keywords();
    ASSERT_EQ(words.size(), 4u + 16u + 9u);
    EXPECT_EQ(words.front(), "START");
    EXPECT_EQ(words[4], "NEXT");
}

TEST(EditorSupport, VimSyntaxKnowsEveryKeyword) {
    ASSERT_TRUE(file_exists(vim_syntax)) << vim_syntax;
    std::string code = vim_code(vim_syntax);
    for (const std::string& word : compiler_keywords()) EXPECT_TRUE(has_word(code, word)) << word;
}

TEST(EditorSupport, VimDetectsDescriptionFiles) {
    ASSERT_TRUE(file_exists(vim_ftdetect)) << vim_ftdetect;
    std::string code = vim_code(vim_ftdetect);
    EXPECT_NE(code.find("*.dsc"), std::string::npos) << code;
    EXPECT_NE(code.find("setfiletype dsc"), std::string::npos) << code;
}

TEST(EditorSupport, TextMateGrammarKnowsEveryKeyword) {
    ASSERT_TRUE(file_exists(textmate_grammar)) << textmate_grammar;
    nlohmann::json grammar = nlohmann::json::parse(read_file(textmate_grammar), nullptr, false);
    ASSERT_FALSE(grammar.is_discarded()) << "not valid JSON";
    EXPECT_EQ(grammar.value("scopeName", ""), "source.dsc");
    ASSERT_TRUE(grammar.contains("fileTypes"));
    EXPECT_EQ(grammar["fileTypes"], nlohmann::json::array({"dsc"}));
    std::string patterns;
    collect_patterns(grammar, patterns);
    ASSERT_FALSE(patterns.empty());
    for (const std::string& word : compiler_keywords()) EXPECT_TRUE(has_word(patterns, word)) << word;

    // Every include names a rule of the repository.
    std::string text = grammar.dump();
    for (size_t at = text.find("\"include\":\"#"); at != std::string::npos; at = text.find("\"include\":\"#", at + 1)) {
        size_t start = at + 12;
        std::string rule = text.substr(start, text.find('"', start) - start);
        EXPECT_TRUE(grammar["repository"].contains(rule)) << "#" << rule;
    }
}

bool vim_installed() {
    return std::system("command -v vim >/dev/null 2>&1") == 0;
}

// A directory as the value of a Vim option, blanks and backslashes escaped:
// a checkout in a directory with blanks works too.
std::string vim_path(const std::string& dir) {
    std::string escaped;
    for (char c : dir) {
        if (c == ' ' || c == '\\') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Loads a sample description in Vim with the files of editors/vim and
// writes, for each probe, the syntax group at its line and column.
TEST(EditorSupport, VimColoursASampleDescription) {
    if (!vim_installed()) GTEST_SKIP() << "vim is not installed";
    TempDir dir;
    write_file(dir.file("sample.dsc"),
               "%%FORMAT\n"                                                                  // 1
               "CLOCK: CK = { name = \"CLK\", channel = 95, edge = rising }\n"               // 2
               "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"    // 3
               "CLOCKSEQ: CYCLE = { CK }\n"                                                  // 4
               "%%DEF\n"                                                                     // 5
               "int COUNT;\n"                                                                // 6
               "%%START\n"                                                                   // 7
               "(CYCLE, DATA = 0b[....]....) ! \"LD %2x\" {COUNT = $1} NEXT ! /* c */\n");   // 8
    struct Probe {
        int line, column;
        const char* group;
    };
    const std::vector<Probe> probes = {
        {1, 3, "dscHeader"},         {2, 1, "dscFormatKeyword"}, {2, 15, "dscAttribute"},
        {2, 22, "dscString"},        {2, 39, "dscNumber"},       {2, 50, "dscValue"},
        {4, 1, "dscFormatKeyword"},  {6, 1, "dscType"},          {7, 3, "dscSectionKeyword"},
        {8, 16, "dscBitPattern"},    {8, 18, "dscLocalBracket"}, {8, 36, "dscPrintFormat"},
        {8, 50, "dscLocalVar"},      {8, 54, "dscCommand"},      {8, 61, "dscComment"},
    };
    std::string script = "let out = [&filetype, get(b:, 'current_syntax', ''), v:errmsg]\n";
    for (const Probe& p : probes)
        script += "call add(out, synIDattr(synID(" + std::to_string(p.line) + ", " + std::to_string(p.column) +
                  ", 1), 'name'))\n";
    script += "call writefile(out, 'groups.txt')\nqa!\n";
    write_file(dir.file("probe.vim"), script);
    std::string command = "vim -es -N -u NONE -i NONE -c " + shell_quote("set runtimepath^=" + vim_path(vim_dir)) +
                          " -c 'filetype plugin on' -c 'syntax on' -c 'edit sample.dsc' -S probe.vim";
    RunResult run = run_command(dir.path(), command);
    std::istringstream lines(read_file(dir.file("groups.txt")));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    ASSERT_EQ(got.size(), 3 + probes.size()) << run.out << run.err;
    EXPECT_EQ(got[0], "dsc") << "file type";
    EXPECT_EQ(got[1], "dsc") << "syntax";
    EXPECT_EQ(got[2], "") << "Vim reported an error";
    for (size_t i = 0; i < probes.size(); ++i)
        EXPECT_EQ(got[3 + i], probes[i].group) << "line " << probes[i].line << ", column " << probes[i].column;
}

// A Vim string literal: single quotes, a quote inside doubled.
std::string vim_string(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("''") : std::string(1, c);
    return q + "'";
}

// The lines a Vim script wrote to out.txt, after running Vim in dir with
// the given start-up arguments and the compiler's build directory first in
// PATH.
std::vector<std::string> vim_output(const TempDir& dir, const std::string& arguments, const std::string& script) {
    write_file(dir.file("probe.vim"), script + "call writefile(out, 'out.txt')\nqa!\n");
    RunResult run = run_command(dir.path(), "PATH=" + shell_quote(binary_dir) + ":\"$PATH\" vim -es -N -i NONE " +
                                                arguments + " -S probe.vim");
    std::istringstream lines(read_file(dir.file("out.txt")));
    std::vector<std::string> got;
    for (std::string line; std::getline(lines, line);) got.push_back(line);
    if (got.empty()) ADD_FAILURE() << "Vim wrote nothing: " << run.out << run.err;
    return got;
}

const std::string vim_setup =
    "-u NONE -c " + shell_quote("set runtimepath^=" + vim_path(vim_dir)) + " -c 'filetype plugin on'";

// :make on a file whose name Vim must quote for the shell fills the
// quickfix list with the file's messages, as dscc prints them.
TEST(EditorSupport, VimMakeListsTheMessagesOfAFileNamedWithBlanks) {
    if (!vim_installed()) GTEST_SKIP() << "vim is not installed";
    const std::string text = minimal_format + "%%START\n! NEXT ! junk\n! nosuch !\n";
    for (const std::string name : {"my file.dsc", "it's here.dsc", "a #1 %x.dsc"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        // dscc's own report, in process, read as file(line): kind N: text.
        RunResult compiled = compile_text(dir, text, name);
        std::vector<std::string> expected;
        const std::regex message(R"(^(.*)\((\d+)\): (e)rror (\d+): (.*)$|^(.*)\((\d+)\): (w)arning (\d+): (.*)$)");
        std::istringstream lines(compiled.out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (!std::regex_match(line, m, message)) continue;
            int at = m[1].matched ? 1 : 6;
            expected.push_back(m[at].str() + "|" + m[at + 1].str() + "|" + m[at + 2].str() + "|" + m[at + 3].str() +
                               "|" + m[at + 4].str());
        }
        ASSERT_EQ(expected.size(), 3u) << compiled.out;

        std::vector<std::string> got = vim_output(
            dir, vim_setup + " -c " + shell_quote("execute 'edit' fnameescape(" + vim_string(name) + ")"),
            "silent make\n"
            "let out = map(getqflist(), {_, e -> join([bufname(e.bufnr), e.lnum, e.type, e.nr, e.text], '|')})\n");
        EXPECT_EQ(got, expected);
    }
}

// The README's vimrc lines, as written, give .dsc files their file type,
// colours and compiler; the runtime path added after "filetype plugin on"
// would give them none, which is why the README puts it first.
TEST(EditorSupport, ReadmeVimrcLinesComeInTheOrderThatWorks) {
    std::istringstream readme(read_file(source_dir + "/editors/README.md"));
    std::vector<std::string> vimrc;
    for (std::string line; std::getline(readme, line);) {
        if (line.rfind("    ", 0) != 0) {
            if (!vimrc.empty()) break;
            continue;
        }
        if (line.find("set runtimepath") != std::string::npos || !vimrc.empty()) vimrc.push_back(line.substr(4));
    }
    ASSERT_EQ(vimrc.size(), 3u) << "the vimrc lines of editors/README.md";
    EXPECT_EQ(vimrc[0], "set runtimepath^=/path/to/dscc/editors/vim");
    EXPECT_EQ(vimrc[1], "filetype plugin on");
    EXPECT_EQ(vimrc[2], "syntax on");

    if (!vim_installed()) GTEST_SKIP() << "vim is not installed";
    vimrc[0].replace(vimrc[0].find("/path/to/dscc"), 13, vim_path(source_dir));
    const std::string script = "let out = [&filetype, get(b:, 'current_syntax', ''), &makeprg]\n";
    for (bool readme_order : {true, false}) {
        SCOPED_TRACE(readme_order ? "as in the README" : "runtime path after filetype plugin on");
        TempDir dir;
        write_file(dir.file("vimrc"), readme_order ? vimrc[0] + "\n" + vimrc[1] + "\n" + vimrc[2] + "\n"
                                                   : vimrc[1] + "\n" + vimrc[0] + "\n" + vimrc[2] + "\n");
        write_file(dir.file("sample.dsc"), minimal_description);
        std::vector<std::string> got = vim_output(dir, "-u vimrc --noplugin -c 'edit sample.dsc'", script);
        if (readme_order)
            EXPECT_EQ(got, (std::vector<std::string>{"dsc", "dsc", "dscc %:S"}));
        else
            EXPECT_EQ(got.at(0), "") << "the file type was set all the same";
    }
}

// The settings the guide shows for Vim are the compiler file's.
TEST(EditorSupport, GuideShowsTheCompilerFilesSettings) {
    std::string plugin = read_file(vim_dir + "/compiler/dscc.vim");
    auto setting = [&](const std::string& name) {
        size_t at = plugin.find("CompilerSet " + name + "=");
        if (at == std::string::npos) return std::string();
        std::string value;
        std::istringstream rest(plugin.substr(at + 12 + name.size() + 1));
        std::string line;
        std::getline(rest, value);
        // Continuation lines begin with a backslash.
        while (std::getline(rest, line)) {
            size_t first = line.find_first_not_of(" ");
            if (first == std::string::npos || line[first] != '\\') break;
            value += line.substr(first + 1);
        }
        return value;
    };
    std::string makeprg = setting("makeprg"), errorformat = setting("errorformat");
    ASSERT_EQ(makeprg, "dscc\\ %:S");
    ASSERT_FALSE(errorformat.empty());
    std::string guide = read_file(source_dir + "/docs/guide.md");
    EXPECT_NE(guide.find(":set makeprg=" + makeprg + " errorformat=" + errorformat + "\n"), std::string::npos)
        << ":set makeprg=" << makeprg << " errorformat=" << errorformat;
}

}  // namespace
