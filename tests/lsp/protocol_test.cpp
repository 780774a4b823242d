// The real dscc-lsp program, driven through its pipes as an editor drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lsp/lsp_pipe_client.h"
#include "test_support.h"

using lsp_test::json;
using lsp_test::PipeClient;

namespace {

const std::string server_path = test_support::binary_dir + "/dscc-lsp";

std::string example(const std::string& name) {
    return test_support::read_file(test_support::source_dir + "/examples/" + name + ".dsc");
}

// The line (from 0) of the first occurrence of text, and its column.
struct Place {
    // Columns here are bytes of the line, while the protocol counts UTF-16 units unless another
    // encoding is agreed. The two are the same as long as the text in front of the place is ASCII.
    int line;
    int character;
};
Place place_of(const std::string& text, const std::string& what, int skip = 0) {
    size_t at = text.find(what);
    // Each step searches from one character further, so the skipped occurrences may overlap. The
    // loop ends early when the occurrences run out.
    for (int i = 0; i < skip && at != std::string::npos; ++i) at = text.find(what, at + 1);
    // A text that is not found gives -1 for both numbers, which a test can check before it sends
    // the position.
    if (at == std::string::npos) return {-1, -1};
    size_t line_start = text.rfind('\n', at);
    line_start = line_start == std::string::npos ? 0 : line_start + 1;
    return {static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n')),
            static_cast<int>(at - line_start)};
}

// The offset moves the column only. It must stay within the line, because nothing here carries it
// over to the next one.
json position(Place p, int offset = 0) { return {{"line", p.line}, {"character", p.character + offset}}; }
json at(const std::string& uri, Place p, int offset = 0) {
    return {{"textDocument", {{"uri", uri}}}, {"position", position(p, offset)}};
}

// No such file has to exist: the server gets the text with didOpen. The last part of the name
// shows up in messages, and the rename test expects "cpu.dsc(" in a refusal.
const std::string uri = "file:///work/cpu.dsc";

// Starts the server, opens `text` and gives the diagnostics published for
// it (null when none came).
json diagnostics_on_open(PipeClient& server, const std::string& text) {
    // The server is started here, so the caller passes a fresh one; a second initialize would be
    // refused.
    server.start();
    server.open(uri, text);
    std::optional<json> published = server.notification("textDocument/publishDiagnostics");
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. The null
    // returned below lets the caller's own check of the size fail.
    EXPECT_TRUE(published);
    return published ? (*published)["params"]["diagnostics"] : json();
}

// The outline of `text`, asked for by a client that takes nested symbols.
std::optional<json> nested_outline(PipeClient& server, const std::string& text, int id) {
    // Whether the outline is nested is agreed at initialize, so this capability has to be sent
    // with start() and cannot be added to a running server.
    server.start({{"textDocument", {{"documentSymbol", {{"hierarchicalDocumentSymbolSupport", true}}}}}});
    server.open(uri, text);
    server.request(id, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}});
    // The diagnostics that opening the text brings may arrive first; response() passes over them.
    return server.response(id);
}

TEST(LspProtocol, ErrorsAreShownAndAnIncrementalFixClearsThem) {
    std::string text = example("z80");
    std::string broken = text;
    // Two mistakes are planted in different sections, one in the START line's table call and one
    // in a FORMAT entry. The messages are expected in the order of the text, the FORMAT one first,
    // although this replacement is made first.
    broken.replace(broken.find("! main !"), 8, "! mian !");
    broken.replace(broken.find("BLOCKSIZE: 64"), 13, "BLOKSIZE: 64");
    PipeClient server(server_path);
    server.start();
    server.open(uri, broken);
    std::optional<json> published = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    const json& list = (*published)["params"]["diagnostics"];
    // An ASSERT, because the checks below index both entries.
    ASSERT_EQ(list.size(), 2u) << list.dump(1);
    EXPECT_EQ((*published)["params"]["uri"], uri);

    // Both places are looked up in the broken text, since that is the text the server holds. The
    // second replacement makes its line one character shorter.
    Place format_entry = place_of(broken, "BLOKSIZE");
    Place call = place_of(broken, "mian");
    EXPECT_EQ(list[0]["range"]["start"]["line"], format_entry.line);
    EXPECT_EQ(list[0]["code"], 49);
    EXPECT_EQ(list[0]["message"], "illegal FORMAT definition: BLOKSIZE");
    EXPECT_EQ(list[0]["severity"], 1);
    EXPECT_EQ(list[0]["source"], "dscc");
    EXPECT_EQ(list[1]["range"]["start"]["line"], call.line);
    EXPECT_EQ(list[1]["code"], 19);
    EXPECT_EQ(list[1]["message"], "undeclared table name: mian");
    // Narrowed to the word the compiler stopped at.
    EXPECT_EQ(list[1]["range"]["start"]["character"], call.character);
    // The end of a range is exclusive, so it lies 4 characters behind the start of the four-letter
    // word.
    EXPECT_EQ(list[1]["range"]["end"]["character"], call.character + 4);

    // On a line with a message, hover shows the message's reference entry.
    server.request(3, "textDocument/hover", at(uri, format_entry, 0));
    std::optional<json> reference = server.response(3);
    ASSERT_TRUE(reference);
    ASSERT_TRUE((*reference)["result"].is_object()) << reference->dump();
    std::string entry = (*reference)["result"]["contents"]["value"];
    // Searching backwards from position 0 can match at the start only, so the entry must begin
    // with the code and the message text.
    EXPECT_EQ(entry.rfind("**error 49**: `illegal FORMAT definition:`", 0), 0u) << entry;
    EXPECT_NE(entry.find("Cause:"), std::string::npos) << entry;

    // Two edits in one change, each of a range: the later one first, so
    // that the earlier one's positions still hold.
    json changes = json::array();
    changes.push_back({{"range", {{"start", position(call)}, {"end", position(call, 4)}}}, {"text", "main"}});
    // Equal start and end make this an insertion: behind the first 3 characters of BLOKSIZE,
    // "BLO", comes the "C", which gives BLOCKSIZE.
    changes.push_back({{"range", {{"start", position(format_entry, 3)}, {"end", position(format_entry, 3)}}}, {"text", "C"}});
    server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", changes}});
    published = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    // The version ties the diagnostics to the changed text. Without this check a late message
    // about version 1 could be taken for the answer.
    EXPECT_EQ((*published)["params"]["version"], 2);
    EXPECT_EQ((*published)["params"]["diagnostics"], json::array()) << (*published).dump(1);

    // A whole-text change brings the error back.
    server.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 3}}}, {"contentChanges", {{{"text", broken}}}}});
    published = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    EXPECT_EQ((*published)["params"]["diagnostics"].size(), 2u);

    server.request(9, "shutdown", nullptr);
    ASSERT_TRUE(server.response(9));
    server.notify("exit", nullptr);
    // exit after a shutdown request gives code 0. The tests that merely close the input expect 1.
    EXPECT_EQ(server.wait_exit(), 0);
}

// With the lint option, the findings of --lint come as information.
TEST(LspProtocol, LintFindingsWhenAsked) {
    std::string text = "%%DEF\nint UNUSED;\n" + test_support::minimal_description;
    for (bool lint : {false, true}) {
        SCOPED_TRACE(lint);
        // Each value needs a server of its own, because the option is part of initialize and that
        // request is accepted once.
        PipeClient server(server_path);
        // Sent by hand rather than through start(), which has no parameter for
        // initializationOptions.
        server.request(0, "initialize", {{"capabilities", json::object()}, {"initializationOptions", {{"lint", lint}}}});
        ASSERT_TRUE(server.response(0));
        server.notify("initialized", json::object());
        server.open(uri, text);
        std::optional<json> published = server.notification("textDocument/publishDiagnostics");
        ASSERT_TRUE(published);
        const json& list = (*published)["params"]["diagnostics"];
        if (!lint) {
            // Without the option the list must still arrive, but empty. This shows that the unused
            // variable is no ordinary message of the compiler.
            EXPECT_EQ(list, json::array());
            continue;
        }
        ASSERT_EQ(list.size(), 1u) << list.dump();
        // Severity 3 is the protocol's information level, while the compiler errors above come as
        // 1.
        EXPECT_EQ(list[0]["severity"], 3);
        EXPECT_EQ(list[0]["range"]["start"]["line"], 1);
        EXPECT_NE(list[0]["message"].get<std::string>().find("UNUSED"), std::string::npos);
    }
}

// The compiler counts each 256 characters of a longer line as a line of
// their own; the editor sees one line. Every position after such a line,
// and a column behind its first 256 characters, is the editor's.
TEST(LspProtocol, PositionsAfterALongLineAreTheEditorsOwn) {
    std::string text = example("z80");
    size_t first_end = text.find('\n', text.find('\n') + 1);
    text.insert(first_end, std::string(600, 'x'));  // inside the opening comment: three reads
    // The comment takes 2 + 300 + 2 = 304 characters and " ! " another 3, so the misspelled name
    // stands at least 307 columns into its line and falls into the second read.
    text.replace(text.find("! main !"), 8, "/*" + std::string(300, 'y') + "*/ ! mian !");
    PipeClient server(server_path);
    server.start();
    server.open(uri, text);
    std::optional<json> published = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    const json& list = (*published)["params"]["diagnostics"];
    Place call = place_of(text, "mian");
    // Makes sure the name really lies behind the first read; otherwise the column checks below
    // would test nothing special.
    ASSERT_GT(call.character, 256);
    std::vector<int> too_long;
    bool call_found = false;
    for (const json& d : list) {
        // Messages about long lines are collected apart from the undeclared name, so both kinds
        // can be checked whatever their order in the list.
        if (d["code"] == 100) too_long.push_back(d["range"]["start"]["line"]);
        if (d["code"] != 19) continue;
        call_found = true;
        EXPECT_EQ(d["range"]["start"]["line"], call.line);
        EXPECT_EQ(d["range"]["start"]["character"], call.character);
        EXPECT_EQ(d["range"]["end"]["character"], call.character + 4);
    }
    EXPECT_TRUE(call_found) << list.dump(1);
    // Two messages for the line of three reads and one for the line of two, all on the editor's
    // line numbers.
    EXPECT_EQ(too_long, (std::vector<int>{1, 1, call.line})) << list.dump(1);

    // Both places lie behind the long line, so a line count that still included the extra reads
    // would miss them by two.
    Place use = place_of(text, "{COUNT = COUNT");
    Place declaration = place_of(text, "int COUNT");
    server.request(2, "textDocument/definition", at(uri, use, 1));
    std::optional<json> r = server.response(2);
    ASSERT_TRUE(r);
    ASSERT_TRUE((*r)["result"].is_object()) << r->dump();
    EXPECT_EQ((*r)["result"]["range"]["start"]["line"], declaration.line);
    server.request(3, "textDocument/hover", at(uri, use, 1));
    r = server.response(3);
    ASSERT_TRUE(r);
    ASSERT_TRUE((*r)["result"].is_object()) << r->dump();
    std::string hover = (*r)["result"]["contents"]["value"];
    // Hover text counts lines from 1 as the compiler does, while positions in the protocol count
    // from 0; hence the added 1.
    EXPECT_NE(hover.find("declared on line " + std::to_string(declaration.line + 1)), std::string::npos) << hover;
}

struct DefinitionCase {
    // The name of the example without its extension. It selects the document on which the case
    // runs.
    const char* example;
    const char* use;        // a text that holds the name, at the use
    int offset;             // of the name in it
    int skip;               // occurrences of use skipped
    // A null pointer stands for a place without a definition, where the answer must be null: the
    // START header is such a place.
    const char* target;     // the text at the definition
    // Leads from the start of the target text to the name itself. For "%%reg8" it is 2, past the
    // percent signs. For the alias "ADDR: address" it is 0, because the definition is the head of
    // the line even though the cursor is on the word behind the colon.
    int target_offset;
};

// Table calls and headers to the header, names to their declarations, an
// EQU alias to the head of its line.
const DefinitionCase definition_cases[] = {
    {"z80", "reg8[$1]", 0, 0, "%%reg8", 2},
    {"z80", "NEXT bits", 5, 0, "%%bits", 2},
    {"z80", "LT: main", 4, 0, "%%main", 2},
    {"z80", "(MEM, DATA", 1, 0, "CLOCKSEQ: MEM", 10},
    {"z80", "(MEM, DATA", 6, 0, "LABEL: DATA", 7},
    {"z80", "clocks = {MREQ", 10, 0, "CLOCK: MREQ", 7},
    {"z80", "{COUNT = COUNT", 1, 0, "int COUNT", 4},
    {"z80", "%<ADDR>", 2, 0, "LABEL: ADDR", 7},
    {"z80", "{PREFIX = CB}", 10, 0, "#define CB", 8},
    {"z80", "ADDR: address", 6, 0, "ADDR: address", 0},
    {"6502", "%%START", 2, 0, nullptr, 0},
};

TEST(LspProtocol, DefinitionsOnTheExamples) {
    PipeClient server(server_path);
    server.start();
    int id = 1;
    for (const char* name : {"z80", "6502"}) {
        std::string text = example(name);
        std::string doc = "file:///ex/" + std::string(name) + ".dsc";
        // Both documents stay open in one server, so the uri in each answer also shows that it
        // comes from the right one.
        server.open(doc, text);
        for (const DefinitionCase& c : definition_cases) {
            if (std::string(c.example) != name) continue;
            SCOPED_TRACE(std::string(name) + ": " + c.use);
            Place use = place_of(text, c.use, c.skip);
            // Guards against a case whose text is no longer in the example; it would otherwise ask
            // for line -1.
            ASSERT_GE(use.line, 0);
            server.request(++id, "textDocument/definition", at(doc, use, c.offset));
            std::optional<json> r = server.response(id);
            ASSERT_TRUE(r);
            if (!c.target) {
                EXPECT_TRUE((*r)["result"].is_null()) << r->dump();
                continue;
            }
            Place target = place_of(text, c.target);
            ASSERT_TRUE((*r)["result"].is_object()) << r->dump();
            EXPECT_EQ((*r)["result"]["uri"], doc);
            EXPECT_EQ((*r)["result"]["range"]["start"]["line"], target.line);
            EXPECT_EQ((*r)["result"]["range"]["start"]["character"], target.character + c.target_offset);
        }
    }
}

TEST(LspProtocol, ReferencesOfATable) {
    std::string text = example("z80");
    PipeClient server(server_path);
    server.start();
    server.open(uri, text);
    // The cursor is placed on the header, 2 characters in and so behind the percent signs, and not
    // on the declaration. The answer has to be complete from there too.
    server.request(1, "textDocument/references", {{"textDocument", {{"uri", uri}}},
                                                  {"position", position(place_of(text, "%%immediate"), 2)},
                                                  {"context", {{"includeDeclaration", true}}}});
    std::optional<json> r = server.response(1);
    ASSERT_TRUE(r);
    // The declaration, the header and every call: as often as the word stands outside comments.
    size_t calls = 0;
    // The bracket in the search text picks out the calls, since neither the declaration nor the
    // header has one. Those two places are the 2 added to the expected size.
    for (size_t at = text.find("immediate["); at != std::string::npos; at = text.find("immediate[", at + 1)) ++calls;
    EXPECT_EQ((*r)["result"].size(), calls + 2) << r->dump(1);
}

TEST(LspProtocol, OutlineHoverAndCompletionOnAnExample) {
    std::string text = example("z80");
    PipeClient server(server_path);
    std::optional<json> r = nested_outline(server, text, 1);
    ASSERT_TRUE(r);
    std::vector<std::string> sections;
    // The tables stand beside the fixed sections on the top level, in the order of the text. The
    // next lines rely on this order when they take FORMAT by its index 2.
    for (const json& s : (*r)["result"]) sections.push_back(s["name"]);
    EXPECT_EQ(sections, (std::vector<std::string>{"DEF", "EQU", "FORMAT", "START", "main", "bits", "extended",
                                                  "immediate", "reg8"}));
    const json& format = (*r)["result"][2];
    std::vector<std::string> format_children;
    for (const json& c : format["children"]) format_children.push_back(c["name"]);
    EXPECT_EQ(format_children, (std::vector<std::string>{"MREQ", "IORQ", "ADDR", "DATA", "STAT", "MEM", "IO"}));
    // Index 2 is ADDR, the third name in the list checked above. Its symbols form a third level of
    // the outline.
    EXPECT_EQ(format["children"][2]["children"].size(), 4u) << "ADDR's four symbols";
    EXPECT_EQ(format["range"]["start"]["line"], place_of(text, "%%FORMAT").line);

    struct Hover {
        const char* at;
        int offset;
        const char* shows;
    } hovers[] = {
        {"(MEM, DATA = 0x00)", 6, "23, 22, 21, 20, 19, 18, 17, 16"},  // a label's channels
        {"%%FORMAT", 3, "% of maximum table space"},
        {"{COUNT = COUNT", 2, "int (16 bits)"},
        {"(MEM, STAT", 1, "clock sequence of MREQ"},
        {"%<ADDR>", 3, "RST38 = 0x0038"},  // a label's symbols with their values
    };
    // Starts well above the id already used for the outline. Each request raises it, so an answer
    // cannot be confused with an earlier one.
    int id = 10;
    for (const Hover& h : hovers) {
        SCOPED_TRACE(h.at);
        server.request(++id, "textDocument/hover", at(uri, place_of(text, h.at), h.offset));
        std::optional<json> answer = server.response(id);
        ASSERT_TRUE(answer);
        ASSERT_TRUE((*answer)["result"].is_object()) << answer->dump();
        std::string value = (*answer)["result"]["contents"]["value"];
        // Only a part of the hover text is compared, so its layout may change as long as the
        // stated fact is in it.
        EXPECT_NE(value.find(h.shows), std::string::npos) << value;
    }

    // The offset decides which context is tested. In "{COUNT = COUNT + 1}" offset 1 is the
    // destination, where the define CB must not be offered since it cannot be assigned to, and
    // offset 9 is the start of the value, where CB may stand.
    struct Completion {
        const char* at;
        int offset;
        std::vector<const char*> offers;
        const char* not_offered;
    } completions[] = {
        {"! \"NOP\" {COUNT", 2, {"NEXT", "PREV", "main", "reg8"}, "COUNT"},      // a command chain
        {"(MEM, DATA = 0x00)", 1, {"MEM", "DATA", "address", "COUNT", "TELL"}, "NEXT"},  // a condition
        {"{COUNT = COUNT + 1}", 9, {"COUNT", "PREFIX", "CB"}, "MEM"},            // a block of operations
        {"{COUNT = COUNT + 1}", 1, {"COUNT", "PREFIX"}, "CB"},                   // its destination
        {"edge = rising, polarity = -,", 7, {"rising", "falling", "any"}, "MREQ"},
        {"clocks = {MREQ", 10, {"MREQ", "IORQ"}, "ADDR"},
        {"%%main", 2, {"FORMAT", "START", "main", "bits"}, "NEXT"},
        {"%<ADDR>", 2, {"ADDR", "A", "DATA"}, "COUNT"},
    };
    for (const Completion& c : completions) {
        SCOPED_TRACE(c.at);
        server.request(++id, "textDocument/completion", at(uri, place_of(text, c.at), c.offset));
        std::optional<json> answer = server.response(id);
        ASSERT_TRUE(answer);
        std::vector<std::string> labels;
        for (const json& i : (*answer)["result"]["items"]) labels.push_back(i["label"]);
        // The listed words must be among the offers, but others may be there as well; only the one
        // in not_offered is ruled out.
        for (const char* word : c.offers)
            EXPECT_NE(std::find(labels.begin(), labels.end(), word), labels.end()) << word;
        EXPECT_EQ(std::find(labels.begin(), labels.end(), c.not_offered), labels.end()) << c.not_offered;
    }
}

// The lines of a text, without their line ends.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    // The loop also runs for b equal to the size, so a text ending in a line feed gives a last
    // empty line: "a\n" becomes "a" and "". applied() needs that entry to restore the final line
    // feed. Carriage returns stay in the lines.
    for (size_t b = 0, e; b <= text.size(); b = e + 1) {
        e = text.find('\n', b);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(b, e - b));
    }
    return lines;
}

// A message that names an item marks it on the line, not the word where
// the compiler's reading stood when it reported.
TEST(LspProtocol, DiagnosticsMarkTheItemTheyName) {
    // The print string has two faults on one line, a conversion the compiler does not know and a
    // label DATAX that is not declared. This shows whether each message marks its own item.
    const std::string text = "%%FORMAT\nCLOCK: CK = { name = \"CLK\", channel = 95, edge = rising }\n"
                             "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
                             "CLOCKSEQ: CYCLE = { CK }\n%%START\n(CYCLE) ! \"DATA %q and more %<DATAX>s\" NEXT !\n";
    PipeClient server(server_path);
    server.start();
    server.open(uri, text);
    std::optional<json> published = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    // Index 5 is the line behind the START header: the header %%FORMAT is 0, its three entries are
    // 1 to 3 and %%START is 4.
    const std::string line = lines_of(text)[5];
    std::vector<std::pair<int, std::string>> marked;
    for (const json& d : (*published)["params"]["diagnostics"]) {
        size_t from = d["range"]["start"]["character"], to = d["range"]["end"]["character"];
        EXPECT_EQ(d["range"]["start"]["line"], 5);
        // The range is turned back into the marked text, so the comparison shows the item itself
        // rather than bare columns. Line and columns are plain ASCII here, so they can index the
        // string directly.
        marked.emplace_back(d["code"].get<int>(), line.substr(from, to - from));
    }
    const std::vector<std::pair<int, std::string>> expected = {{251, "%q"}, {250, "%<DATAX>s"}};
    EXPECT_EQ(marked, expected);

    // The compiler's column may be the second byte of a character; counted
    // in bytes, a range still holds whole characters.
    PipeClient bytes(server_path);
    // A second server is needed because the position encoding is settled at initialize. With UTF-8
    // the columns are bytes and can again index the string, even behind the accented letter.
    bytes.start({{"general", {{"positionEncodings", {"utf-8"}}}}});
    const std::string accented = "%%FORMAT\nCLOCK: CK = { name = \"CLK\", channel = 95, edge = rising }\n"
                                 "LABEL: DATA = { name = \"DATA\", channels = {7, 6, \xC3\xA9, 4} }\n"
                                 "CLOCKSEQ: CYCLE = { CK }\n%%START\n! NEXT !\n";
    bytes.open(uri, accented);
    published = bytes.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    const std::string label_line = lines_of(accented)[2];
    const json& list = (*published)["params"]["diagnostics"];
    ASSERT_FALSE(list.empty());
    for (const json& d : list) {
        ASSERT_EQ(d["range"]["start"]["line"], 2) << d.dump();
        size_t from = d["range"]["start"]["character"], to = d["range"]["end"]["character"];
        EXPECT_LT(from, to) << d.dump();
        // A byte whose top two bits are 10 continues a character. The letter here is C3 A9: C3 &
        // C0 is C0, a valid place for a range to begin or end, while A9 & C0 is 80, the middle of
        // the character. A range may also end at the end of the line, where there is no byte to
        // look at.
        for (size_t at : {from, to})
            EXPECT_FALSE(at < label_line.size() && (static_cast<unsigned char>(label_line[at]) & 0xC0) == 0x80)
                << d.dump();
    }
}

// A lone carriage return ends a line for the editor, not for the compiler:
// messages, names and edits stay on the editor's lines behind it.
TEST(LspProtocol, LinesBehindALoneCarriageReturnAreTheEditors) {
    // The comment holds the lone return, so the editor sees two lines where the compiler sees one.
    // Everything behind it differs by one line between the two.
    const std::string text = "/* one\rtwo */\n" + test_support::minimal_format + "%%START\n!NEXT! junk\n";
    PipeClient server(server_path);
    const json list = diagnostics_on_open(server, text);
    ASSERT_EQ(list.size(), 1u) << list.dump();
    EXPECT_EQ(list[0]["range"]["start"]["line"], 7) << list.dump();
    // In "!NEXT! junk" the second exclamation mark is at 5 and the blank at 6, so the word starts
    // at 7.
    EXPECT_EQ(list[0]["range"]["start"]["character"], 7) << list.dump();

    // C1 in the CLOCKSEQ line: declared and used on the editor's lines.
    server.request(3, "textDocument/references", {{"textDocument", {{"uri", uri}}}, {"position", position({5, 17})},
                                                 {"context", {{"includeDeclaration", true}}}});
    std::optional<json> refs = server.response(3);
    ASSERT_TRUE(refs);
    // A set, because several references may stand on one line and only the lines matter here.
    std::set<int> lines;
    for (const json& r : (*refs)["result"]) lines.insert(r["range"]["start"]["line"].get<int>());
    EXPECT_EQ(lines, (std::set<int>{3, 5})) << refs->dump();

    // Removing " junk" where the editor has it clears the warning.
    json cut = {{"range", {{"start", {{"line", 7}, {"character", 6}}}, {"end", {{"line", 7}, {"character", 11}}}}},
                {"text", ""}};
    // The edit removes columns 6 to 11, the blank and the four letters. Applied to a line counted
    // without the return, it would leave the junk where it is and the warning would stay.
    server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {cut}}});
    std::optional<json> published = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    EXPECT_EQ((*published)["params"]["diagnostics"], json::array()) << published->dump();
}

// An outline entry's range holds its whole declaration, over every line
// of a FORMAT entry.
TEST(LspProtocol, OutlineRangesHoldWholeEntries) {
    const std::string text = example("z80");
    PipeClient server(server_path);
    std::optional<json> answer = nested_outline(server, text, 2);
    ASSERT_TRUE(answer);
    std::map<std::string, std::pair<int, int>> ranges;  // name -> first and last line
    // A section may come without children, so an empty array stands in for them and the loop
    // passes over the section.
    for (const json& section : (*answer)["result"])
        for (const json& child : section.value("children", json::array()))
            ranges[child["name"]] = {child["range"]["start"]["line"], child["range"]["end"]["line"]};
    // First and last are the same text for an entry of one line, so both ends of its range must be
    // on that line. The others show that the range goes on to the closing brace of the entry.
    const struct {
        const char* name;
        const char* first;  // the entry's first line
        const char* last;   // a text on its last line
    } entries[] = {
        {"MREQ", "CLOCK: MREQ", "qualifier = { channels = {26}"},
        {"IORQ", "CLOCK: IORQ", "CLOCK: IORQ"},
        {"DATA", "LABEL: DATA", "clocks = {MREQ, IORQ}, radix = hex }"},
        {"MEM", "CLOCKSEQ: MEM", "CLOCKSEQ: MEM"},
    };
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        ASSERT_TRUE(ranges.count(e.name));
        EXPECT_EQ(ranges[e.name].first, place_of(text, e.first).line);
        EXPECT_EQ(ranges[e.name].second, place_of(text, e.last).line);
    }
}

// Hover says what the compiler says: a label of one part is not "in 1
// parts", and an image too large for the table space has no share used.
TEST(LspProtocol, HoverSaysWhatTheCompilerSays) {
    std::string symbols;
    // Each symbol begins with a comma and a new line, since it follows the channel list or the
    // symbol before it. Short lines keep the text free of messages about long lines.
    for (int i = 0; i < 1638; ++i) symbols += ",\n  symbol = { \"s" + std::to_string(i) + "\", 1 }";
    const std::string big = "%%FORMAT\nCLOCK: C1 = { name = \"C1\", channel = 95, edge = rising }\n"
                            "LABEL: ADDR = { name = \"ADDR\", channels = {7, 6, 5, 4, 3, 2, 1, 0}" + symbols +
                            " }\nCLOCKSEQ: S1 = { C1 }\n%%START\n(S1, ADDR = 0x..) ! NEXT !\n";
    test_support::TempDir dir;
    // Confirms that the compiler itself refuses this text as too large. Should the size of the
    // table space or the symbols change, the test stops here and not at a misleading hover check.
    ASSERT_NE(test_support::compile_text(dir, big).out.find("resulting table too large"), std::string::npos);
    PipeClient server(server_path);
    server.start();
    server.open(uri, big);
    int id = 1;
    // An answer that is missing or not an object becomes an empty text. The checks for absent
    // words would pass on that, so each of them comes after one that demands a word.
    auto hover = [&](Place p) {
        server.request(++id, "textDocument/hover", at(uri, p));
        std::optional<json> answer = server.response(id);
        return answer && (*answer)["result"].is_object() ? (*answer)["result"]["contents"]["value"].get<std::string>()
                                                         : std::string();
    };
    std::string format = hover(place_of(big, "%%FORMAT"));
    // The message must replace the share, not stand beside it: the line below rules out "Used " in
    // the same text.
    EXPECT_NE(format.find("resulting table too large: "), std::string::npos) << format;
    EXPECT_EQ(format.find("Used "), std::string::npos) << format;
    std::string label = hover(place_of(big, "ADDR = 0x.."));
    EXPECT_NE(label.find("8 channels"), std::string::npos) << label;
    EXPECT_EQ(label.find("parts"), std::string::npos) << label;

    // A byte-order mark before the first header is passed over, here too.
    server.open("file:///mark.dsc", "\xEF\xBB\xBF" + test_support::minimal_description);
    // The mark is three bytes but one UTF-16 unit. Column 0 is the mark, 1 and 2 are the percent
    // signs and 3 is the first letter of the header's name.
    server.request(++id, "textDocument/hover", {{"textDocument", {{"uri", "file:///mark.dsc"}}}, {"position", position({0, 3})}});
    std::optional<json> marked = server.response(id);
    ASSERT_TRUE(marked);
    ASSERT_TRUE((*marked)["result"].is_object()) << marked->dump();
    EXPECT_NE((*marked)["result"]["contents"]["value"].get<std::string>().find("Used "), std::string::npos);
}

// Completion offers what may stand at the place and nothing the compiler
// would refuse there. Each text has a '|' where completion is asked.
TEST(LspProtocol, CompletionOffersWhatMayStandThere) {
    // This part stops inside the FORMAT section behind a complete clock, so a case can append an
    // unfinished entry directly. The cases about START and tables add rest first to complete the
    // section.
    const std::string head = "%%DEF\nint COUNT;\n#define LIMIT 3\n%%EQU\nLT: main\nIT: imm\n%%FORMAT\n"
                             "CLOCK: CK = { name = \"CLK\", channel = 95, edge = rising, mergeclock = CK }\n";
    const std::string rest = "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n"
                             "CLOCKSEQ: CYCLE = { CK }\n";
    const struct {
        const char* what;
        std::string text;
        // An empty list means that nothing is checked on that side. The last cases name only
        // offers, and the one inside a bit pattern names only words that must be missing.
        std::vector<const char*> offers, not_offered;
    } cases[] = {
        {"a second type word", "%%DEF\nunsigned |", {"int", "char"}, {"long", "static"}},
        {"the word behind #", "%%DEF\n#|", {"define"}, {"int"}},
        {"behind $", head + rest + "%%START\n! main !\n%%main\n(CYCLE) ! {COUNT = $|} NEXT !\n", {}, {"COUNT", "TELL"}},
        {"inside a bit pattern", head + rest + "%%START\n! main !\n%%main\n(DATA = 0b[|..]......) ! NEXT !\n", {},
         {"COUNT", "DATA"}},
        {"a table call's operand", head + rest + "%%START\n! main !\n%%main\n(CYCLE) ! imm[|] NEXT !\n",
         {"COUNT", "LIMIT"}, {"TELL", "TELLPART"}},
        {"the left side of a comparison", head + rest + "%%START\n! main !\n%%main\n(|) ! NEXT !\n",
         {"CYCLE", "DATA", "COUNT", "TELL"}, {"LIMIT"}},
        {"a START condition", head + rest + "%%START\n(|) ! main !\n", {"CYCLE", "DATA"}, {"COUNT", "LIMIT", "TELL"}},
        {"a later item of a clock list", head + "LABEL: D = { channels = {1}, clocks = {CK, |} }\n", {"CK"}, {"none"}},
        {"a clock sequence", head + "CLOCKSEQ: S = { |", {"CK"}, {"none"}},
        {"a clock declared below", head + "LABEL: D = { channels = {1}, clocks = {|} }\nCLOCK: C2 = { channel = 94 }\n",
         {"CK", "none"}, {"C2"}},
        {"SYMBOLIC", head + "SYMBOLIC: |", {"yes", "no"}, {}},
        {"BLOCKSIZE", head + "BLOCKSIZE: |", {"MAX", "MIN"}, {}},
        {"a threshold", head + "PODS: threshold = { {|", {"ttl", "ecl", "var"}, {}},
        {"symbolviewsize", head + "LABEL: D = { channels = {1}, symbolviewsize = |", {"MAX", "UNIQ"}, {}},
    };
    PipeClient server(server_path);
    server.start();
    int id = 1, version = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = c.text;
        // The place is taken while the mark is still in the text. Removing the mark moves only
        // what stands behind it, so the position stays right for the text that is sent.
        Place cursor = place_of(text, "|");
        // Only the first '|' is removed, so a case must not need that character in its
        // description.
        text.erase(text.find('|'), 1);
        // A new name for each case keeps every text a separate document. The texts are mostly
        // unfinished, as they are while someone types, and the answer must come in spite of the
        // errors in them.
        std::string name = uri + std::to_string(++version);
        server.open(name, text);
        server.request(++id, "textDocument/completion", at(name, cursor));
        std::optional<json> answer = server.response(id);
        ASSERT_TRUE(answer);
        std::vector<std::string> labels;
        for (const json& i : (*answer)["result"]["items"]) labels.push_back(i["label"]);
        // Serves the failure message alone: it shows what was offered when a word is missing or
        // out of place.
        std::string all;
        for (const std::string& l : labels) all += l + " ";
        for (const char* word : c.offers) EXPECT_NE(std::find(labels.begin(), labels.end(), word), labels.end()) << word << " in " << all;
        for (const char* word : c.not_offered) EXPECT_EQ(std::find(labels.begin(), labels.end(), word), labels.end()) << word << " in " << all;
    }
}

// The text with a rename's edits applied, from the last to the first.
std::string applied(const std::string& text, const json& edits) {
    std::vector<json> sorted(edits.begin(), edits.end());
    // The positions all refer to the text before the rename. Replacing from the back keeps those
    // still to come valid: turning "main" into "decode" adds 2 columns to whatever follows on the
    // line, but nothing to what stands in front.
    std::sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) {
        return std::make_pair(a["range"]["start"]["line"].get<int>(), a["range"]["start"]["character"].get<int>()) >
               std::make_pair(b["range"]["start"]["line"].get<int>(), b["range"]["start"]["character"].get<int>());
    });
    std::vector<std::string> lines = lines_of(text);
    for (const json& edit : sorted) {
        std::string& line = lines[edit["range"]["start"]["line"].get<size_t>()];
        // The columns are used as byte indexes, so the text in front of a renamed word must be
        // ASCII. Only the start's line is used, since a name does not run over a line end.
        size_t from = edit["range"]["start"]["character"], to = edit["range"]["end"]["character"];
        line.replace(from, to - from, edit["newText"].get<std::string>());
    }
    std::string out;
    // The last line gets no line feed, which makes this the exact reverse of lines_of(). A text
    // without edits comes back unchanged, with or without a final line feed.
    for (size_t i = 0; i < lines.size(); ++i) out += lines[i] + (i + 1 < lines.size() ? "\n" : "");
    return out;
}

struct RenameCase {
    const char* name;
    const char* at;
    int offset;
    std::string new_name;
    // Only this part of the error message is looked for, so the refusal must give the right reason
    // and not just fail.
    const char* reason;  // a part of the refusal
};

TEST(LspProtocol, RenamesThatWouldBreakTheFileAreRefused) {
    std::string text = example("z80");
    // The long name shows a limit that no rule about names covers: "CLOCKSEQ: " has 10 characters,
    // and with 251 more the line passes 256. This is refused because the resulting text would not
    // compile, and the message carries the compiler's own file name and line.
    const RenameCase cases[] = {
        {"Keyword", "LT: main", 4, "NEXT", "keyword"},
        {"SectionWord", "LT: main", 4, "FORMAT", "keyword"},
        {"NotAName", "int COUNT", 4, "9lives", "not a name"},
        {"TakenByALabel", "int COUNT", 4, "DATA", "already the name of the label"},
        {"ClockNamesIgnoreCase", "CLOCK: MREQ", 7, "iorq", "already the name of the clock"},
        {"LineTooLong", "CLOCKSEQ: MEM", 10, std::string(251, 'M'), "would not compile: cpu.dsc("},
        {"NoNameThere", "%%FORMAT", 0, "X", "no declared name"},
    };
    PipeClient server(server_path);
    server.start();
    server.open(uri, text);
    int id = 1;
    for (const RenameCase& c : cases) {
        SCOPED_TRACE(c.name);
        json params = at(uri, place_of(text, c.at), c.offset);
        params["newName"] = c.new_name;
        server.request(++id, "textDocument/rename", params);
        std::optional<json> r = server.response(id);
        ASSERT_TRUE(r);
        // A refusal has to be an error response. An empty result would look to an editor like a
        // rename with nothing to change.
        ASSERT_TRUE(r->contains("error")) << r->dump();
        std::string message = (*r)["error"]["message"];
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }

    // A good rename changes every place, and the text it makes compiles.
    json params = at(uri, place_of(text, "LT: main"), 5);
    params["newName"] = "decode";
    server.request(++id, "textDocument/rename", params);
    std::optional<json> r = server.response(id);
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->contains("result")) << r->dump();
    json edits = (*r)["result"]["changes"][uri];
    EXPECT_EQ(edits.size(), 3u) << "the declaration, the header and the START line's call";
    // Each edit replaces the old name, and together they make a text that compiles.
    std::vector<std::string> lines = lines_of(text);
    for (const json& edit : edits) {
        size_t from = edit["range"]["start"]["character"], to = edit["range"]["end"]["character"];
        // Compared with the old text, where each range must cover exactly the four letters of the
        // old name.
        EXPECT_EQ(lines[edit["range"]["start"]["line"].get<size_t>()].substr(from, to - from), "main");
    }
    std::string renamed = applied(text, edits);
    // The rename's answer is only a list of edits, and the server's document does not change by
    // it. The client sends the result back as version 2, and the empty diagnostics show that it
    // compiles.
    server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                             {"contentChanges", {{{"text", renamed}}}}});
    std::optional<json> published = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(published);
    EXPECT_EQ((*published)["params"]["version"], 2);
    EXPECT_EQ((*published)["params"]["diagnostics"], json::array());
}

// Names are not kept in the disassembler file, so a rename's text compiles
// into the same file; each case is a place where the names are read as the
// compiler reads them, and the number of places the rename changes.
TEST(LspProtocol, ARenameLeavesTheDisassemblerFileAsItWas) {
    // The lines are kept apart so that a case can put something between them, such as a second
    // clock or a comment.
    const std::string clock = "CLOCK: CK = { name = \"CLK\", channel = 95, edge = rising }\n";
    const std::string label = "LABEL: DATA = { name = \"DATA\", channels = {7, 6, 5, 4, 3, 2, 1, 0} }\n";
    const std::string sequence = "CLOCKSEQ: CYCLE = { CK }\n";
    const std::string format = "%%FORMAT\n" + clock + label + sequence;
    // The edit count tells which places are the same name. Renaming CK gives 2, the declaration
    // and the clock sequence, because the mergeclock names the clock ck. Renaming COUNT gives 3,
    // the declaration, the comparison and the assignment, while the alias line keeps its word. The
    // table Format gives 3, with the section header %%FORMAT left alone. DATA in the last case
    // gives 4: the alias line, the passed-over FORMAT line, the label and the condition.
    const struct {
        const char* what;
        std::string text;
        const char* at;
        int skip;
        size_t edits;
    } cases[] = {
        {"a mergeclock matches its clock exactly",
         "%%FORMAT\n" + clock + "CLOCK: ck = { name = \"CLK2\", channel = 94, edge = rising, required = no, mergeclock = ck }\n" +
             label + sequence + "%%START\n(CYCLE) ! NEXT !\n",
         "CK =", 0, 2},
        {"a comparison's value is the variable, not a label alias of the same name",
         "%%DEF\nint COUNT;\n%%EQU\nLT: main\nDATA: COUNT\n" + format +
             "%%START\n(CYCLE) ! main !\n%%main\n(CYCLE, DATA > COUNT) ! {COUNT = 1} NEXT !\n",
         "COUNT;", 0, 3},
        {"a byte-order mark before the first header", "\xEF\xBB\xBF" + format + "%%START\n(CYCLE, DATA = 0x..) ! NEXT !\n",
         "DATA = 0x", 0, 2},
        {"a percent sign before < in a print string",
         format + "%%START\n(CYCLE) ! \"100%%<DATA>s\" \"\\%<DATA>s\" NEXT !\n", "DATA = {", 0, 2},
        {"a table named like a section keyword", "%%EQU\nLT: Format\n" + format + "%%START\n(CYCLE) ! Format !\n%%Format\n"
             "(CYCLE, DATA = 0x01) ! NEXT !\n", "Format", 0, 3},
        {"comments behind an entry and a header",
         "%%FORMAT\n" + clock + "/* */ " + label + sequence + "%%START /* was:\n%%DEF\n*/\n(CYCLE, DATA = 0x..) ! NEXT !\n",
         "DATA = 0x", 0, 2},
        {"a FORMAT line of a label identifier and its colon",
         "%%EQU\nDATA: data\n%%FORMAT\n" + clock + "DATA: passed over\n" + label + sequence +
             "%%START\n(CYCLE, DATA = 0x..) ! NEXT !\n", "DATA = 0x", 0, 4},
    };
    PipeClient server(server_path);
    server.start();
    int id = 1, version = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        server.open(uri + std::to_string(++version), c.text);
        json params = at(uri + std::to_string(version), place_of(c.text, c.at, c.skip));
        // A name that none of the texts contains, so no case can be refused because the name is
        // taken.
        params["newName"] = "QZX";
        server.request(++id, "textDocument/rename", params);
        std::optional<json> r = server.response(id);
        ASSERT_TRUE(r);
        // ADD_FAILURE with continue lets the remaining cases run, where an ASSERT would end the
        // test at the first refusal.
        if (!r->contains("result")) {  // and on to the next case
            ADD_FAILURE() << r->dump();
            continue;
        }
        json edits = (*r)["result"]["changes"][uri + std::to_string(version)];
        EXPECT_EQ(edits.size(), c.edits) << edits.dump();
        // Both compilations write a prog.dis, so each gets its own directory.
        test_support::TempDir before, after;
        test_support::RunResult a = test_support::compile_text(before, c.text);
        test_support::RunResult b = test_support::compile_text(after, applied(c.text, edits));
        EXPECT_EQ(a.code, 0) << a.out;
        EXPECT_EQ(b.code, 0) << b.out << applied(c.text, edits);
        // The exit codes are checked first, so the two files compared here come from successful
        // compilations.
        EXPECT_EQ(test_support::read_file(before.file("prog.dis")), test_support::read_file(after.file("prog.dis")));
    }
}

// Bad input of every kind gets its error response or is dropped, and the
// server goes on answering.
// The resident memory of a process in kB, from /proc; -1 where unknown.
long resident_kb(pid_t pid) {
    std::string status = test_support::read_file("/proc/" + std::to_string(pid) + "/status");
    size_t at = status.find("VmRSS:");
    // The 6 is the length of "VmRSS:"; stol() skips the blanks behind it and stops at the unit.
    return at == std::string::npos ? -1 : std::stol(status.substr(at + 6));
}

// A request or notification that cannot be read whole changes nothing: no
// half-applied change, no half-done initialize, no room taken for a body
// that only a header announced.
TEST(LspProtocol, WhatCannotBeReadChangesNothing) {
    PipeClient server(server_path);
    // The null in place of an object makes the parameters invalid, code -32602. The server must
    // still count as not initialized afterwards, or the correct request below would be refused as
    // a second one.
    server.request(1, "initialize", {{"capabilities", nullptr}});
    std::optional<json> r = server.response(1);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["error"]["code"], -32602) << r->dump();
    server.request(2, "initialize", {{"capabilities", json::object()}});
    r = server.response(2);
    ASSERT_TRUE(r);
    EXPECT_TRUE((*r)["result"].contains("capabilities")) << r->dump();
    server.notify("initialized", json::object());

    const std::string text = "%%DEF\nint A;\n" + test_support::minimal_description;
    server.open(uri, text);
    r = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(r);
    // Starts from a text without messages, so those further down come from the edits alone.
    EXPECT_EQ((*r)["params"]["diagnostics"], json::array());
    // The second change has no text: the first must not stay applied.
    json rename = {{"range", {{"start", {{"line", 1}, {"character", 4}}}, {"end", {{"line", 1}, {"character", 5}}}}},
                   {"text", "LONGNAME"}};
    json broken = {{"range", {{"start", {{"line", 1}, {"character", 3}}}, {"end", {{"line", 1}, {"character", 3}}}}}};
    server.notify("textDocument/didChange",
                  {{"textDocument", {{"uri", uri}, {"version", 2}}}, {"contentChanges", {rename, broken}}});
    // Inserted at a character far past the end of line 1 (beyond the range
    // of int): it goes to the line's end.
    json again = {{"range",
                   {{"start", {{"line", 1}, {"character", 4294967299LL}}}, {"end", {{"line", 1}, {"character", 4294967299LL}}}}},
                  {"text", "\nint A;"}};
    // The character is 2^32 + 3. Cut to 32 bits it would become 3, and the text would go in behind
    // "int" instead of at the end of the line.
    server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}}, {"contentChanges", {again}}});
    r = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(r);
    // The first diagnostics to arrive are already those of version 3, so none were published for
    // the change that could not be read.
    EXPECT_EQ((*r)["params"]["version"], 3);
    const json& list = (*r)["params"]["diagnostics"];
    // A second "int A;" is a double declaration only if the first still says A. Had LONGNAME
    // stayed in the text, there would be no message here.
    ASSERT_EQ(list.size(), 1u) << list.dump(1);
    EXPECT_EQ(list[0]["message"], "global variable 'A' multiple declared");
    EXPECT_EQ(list[0]["range"]["start"]["line"], 2);
    // A fraction far beyond the range of int, likewise.
    json far = {{"range", {{"start", {{"line", 2}, {"character", 1e300}}}, {"end", {{"line", 2}, {"character", 1e300}}}}},
                {"text", "\nint A;"}};
    server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 4}}}, {"contentChanges", {far}}});
    r = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(r);
    const json& now = (*r)["params"]["diagnostics"];
    ASSERT_EQ(now.size(), 2u) << now.dump(1);
    EXPECT_EQ(now[1]["range"]["start"]["line"], 3);

    // A header announcing 200 MB, and a body that never comes.
    server.send_raw("Content-Length: 200000000\r\n\r\n{");
    // Gives the server time to read the header and start waiting for the body before its memory is
    // measured.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long kb = resident_kb(server.pid());
    // Fails where /proc gives no figure, so that -1 does not pass as a small amount in the next
    // check.
    ASSERT_GE(kb, 0);
    // The limit is far below the 200 million bytes announced, so it can hold only if the room
    // grows with the bytes that really arrive.
    EXPECT_LT(kb, 50000) << "kB resident while waiting for the body";
    server.close_input();
    // The input ends in the middle of a body. The server must notice this while waiting and stop,
    // and without a shutdown the code is 1.
    EXPECT_EQ(server.wait_exit(), 1);
}

TEST(LspProtocol, BadInputNeverEndsTheServer) {
    PipeClient server(server_path);
    // A request before initialize.
    server.request(1, "textDocument/hover", at(uri, {0, 0}));
    std::optional<json> r = server.response(1);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["error"]["code"], -32002);
    server.start();

    // Takes the very next message with read() and not response(), because an error about something
    // unreadable may carry no usable id. No other message may be waiting when this is called. Its
    // assertions leave the lambda only, and the test goes on.
    auto expect_error = [&](const std::string& bytes, int code) {
        server.send_raw(bytes);
        std::optional<json> m = server.read();
        ASSERT_TRUE(m) << bytes.substr(0, 80);
        ASSERT_TRUE(m->contains("error")) << m->dump();
        EXPECT_EQ((*m)["error"]["code"], code) << m->dump();
    };
    expect_error("Content-Length: 8\r\n\r\n{\"jsonrp", -32700);               // not JSON
    expect_error("Content-Length: 2\r\n\r\n[]", -32600);                       // not an object
    expect_error("Content-Length: 4\r\n\r\n\"id\"", -32600);
    // Parameters nested far deeper than any message of the protocol: a
    // copy of them would recurse until the stack ends.
    for (const char* method : {"initialized", "textDocument/hover"}) {
        // Put together as text, so the test itself does not build or copy a json value nested
        // 200000 deep.
        std::string deep = std::string(200000, '[') + std::string(200000, ']');
        // Only the hover request gets an id. The notification without one is expected to be
        // answered with the same error.
        std::string nested = std::string("{\"jsonrpc\":\"2.0\",") + (method[0] == 't' ? "\"id\":4," : "") +
                             "\"method\":\"" + method + "\",\"params\":" + deep + "}";
        expect_error("Content-Length: " + std::to_string(nested.size()) + "\r\n\r\n" + nested, -32600);
    }
    // A Content-Length shorter than the body: the rest is passed over and
    // the message behind it is found.
    std::string body = json({{"jsonrpc", "2.0"}, {"id", 5}, {"method", "shutdown!"}}).dump();
    // The announced length is 3 bytes short, so the body read is cut off and is not JSON, code
    // -32700. The 3 bytes left over stand directly in front of the next header, and the answer to
    // request 6 shows that the header was found.
    expect_error("Content-Length: " + std::to_string(body.size() - 3) + "\r\n\r\n" + body, -32700);
    server.request(6, "no/such/method", json::object());
    r = server.response(6);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["error"]["code"], -32601);
    // A header without a length, one that is no number: a log message.
    server.send_raw("Content-Type: x\r\n\r\n");
    r = server.notification("window/logMessage");
    ASSERT_TRUE(r);
    server.send_raw("Content-Length: lots\r\n\r\n");
    r = server.notification("window/logMessage");
    ASSERT_TRUE(r);
    // Parameters of the wrong shape.
    server.request(7, "textDocument/definition", {{"textDocument", 3}});
    r = server.response(7);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["error"]["code"], -32602);
    // A notification of an unknown method, and one with broken parameters: nothing.
    server.notify("workspace/didChangeConfiguration", {{"settings", nullptr}});
    server.notify("textDocument/didOpen", {{"textDocument", {{"uri", 5}}}});

    // A binary document and a huge one are compiled like any other.
    std::string binary;
    // 4096 bytes run through the 128 ASCII values 32 times, the null byte and the control
    // characters included. Higher bytes are added only as whole characters, because the json
    // library refuses to write a string that is not valid UTF-8.
    for (int i = 0; i < 4096; ++i) binary += static_cast<char>(i % 128);
    binary += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    server.open("file:///bin.dsc", binary);
    r = server.notification("textDocument/publishDiagnostics");
    ASSERT_TRUE(r);
    // The uri shows that the diagnostics belong to this document. Their content is left open,
    // since a text like this may bring many messages.
    EXPECT_EQ((*r)["params"]["uri"], "file:///bin.dsc");
    std::string huge = example("z80");
    // 20 << 20 is 20971520 line feeds, which put the example's first line that far down without
    // changing its meaning, so the list must still be empty.
    huge.insert(0, std::string(20 << 20, '\n'));
    server.open("file:///huge.dsc", huge);
    // The default limit of 10 seconds may be short for a text of this size, so this wait and the
    // one for the outline get 60.
    r = server.notification("textDocument/publishDiagnostics", 60000);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["params"]["diagnostics"], json::array()) << (*r).dump().substr(0, 400);

    // Still serving.
    server.request(8, "textDocument/documentSymbol", {{"textDocument", {{"uri", "file:///huge.dsc"}}}});
    r = server.response(8, 60000);
    ASSERT_TRUE(r);
    EXPECT_TRUE((*r)["result"].is_array());
    // The refusal must not disturb the running session; the code is -32600, an invalid request,
    // and not the one for bad parameters.
    server.request(9, "initialize", json::object());
    r = server.response(9);
    ASSERT_TRUE(r);
    EXPECT_EQ((*r)["error"]["code"], -32600) << "a second initialize";

    // The end of the input without shutdown: exit code 1.
    server.close_input();
    EXPECT_EQ(server.wait_exit(), 1);
}

}  // namespace
