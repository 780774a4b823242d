/*
 * Compiles one description and answers an editor's questions about it in the JSON shapes of the
 * language server protocol. The constructor compiles the text once and moves the result's line
 * numbers to the editor's; the other methods only read that result and the document. Names in the
 * text come from the name scan, declarations from the compiler, and resolve joins the two for
 * definition, references, hover and rename. Inside, names stand on lines from 0 at byte columns,
 * while reports and symbols count lines from 1; the client's encoding matters only where a
 * position comes in or a range goes out.
 */
#include "lsp/analysis.h"

#include <algorithm>
#include <map>
#include <set>
#include <span>

#include "base/keyword_tables.h"
#include "base/messages.h"
#include "format/format_state.h"
#include "format/format_words.h"
#include "lexer/keywords.h"
#include "lexer/lexer_state.h"
#include "lsp/message_reference.h"

namespace dscc::lsp {

namespace {

// The protocol's numbers.
enum LspSymbolKind { NAMESPACE = 3, FIELD = 8, ENUM = 10, FUNCTION = 12, VARIABLE = 13, CONSTANT = 14,
                     ENUM_MEMBER = 22, EVENT = 24 };
// Not interchangeable with LspSymbolKind: the protocol numbers completion items separately, so a
// field is 5 here and 8 there.
enum CompletionKind { C_FUNCTION = 3, C_FIELD = 5, C_VARIABLE = 6, C_CLASS = 7, C_MODULE = 9, C_ENUM = 13,
                      C_KEYWORD = 14, C_CONSTANT = 21, C_EVENT = 23 };

// The words a user reads for a kind, in a hover and in a refused rename. Only a table needs more
// than its kind: table_kind tells lookup, index and value tables apart.
const char* kind_word(const DeclaredSymbol& s) {
    switch (s.kind) {
    case SymbolKind::section: return "section";
    case SymbolKind::table:
    case SymbolKind::table_header: return s.table_kind == 'L' ? "lookup table" : s.table_kind == 'I' ? "index table"
                                          : s.table_kind == 'V' ? "value table" : "table";
    case SymbolKind::clock: return "clock";
    case SymbolKind::label: return "label";
    case SymbolKind::label_identifier: return "label identifier";
    case SymbolKind::clock_sequence: return "clock sequence";
    case SymbolKind::symbol: return "symbol";
    case SymbolKind::variable: return "global variable";
    case SymbolKind::define: return "define";
    }
    // The switch has no default, so a compiler that warns of unhandled enumerators points here
    // when a kind is added.
    return "name";
}

bool in_span(std::string_view word, std::span<const KeywordEntry> table) {
    for (const KeywordEntry& k : table)
        if (same_folded(word, k.name)) return true;
    return false;
}

// Words that no renamed name may take: the commands, TELL and TELLPART, the
// section keywords, "none" and "W", and the type words of the DEF section.
bool is_reserved(std::string_view word) {
    if (in_span(word, command_keywords) || in_span(word, tell_keywords) || in_span(word, section_keywords)) return true;
    for (const char* w : {"none", "W", "int", "char", "long", "unsigned", "static", "define", "LT", "IT", "VT"})
        if (same_folded(word, w)) return true;
    return false;
}

// The empty test must come first, as word[0] is read next. Digits and _ may follow but not lead:
// "T1_a" passes, "1T" and "_a" do not.
bool is_identifier(std::string_view word) {
    if (word.empty() || !is_name_start(word[0])) return false;
    return std::all_of(word.begin(), word.end(), [](char c) { return is_name_char(c); });
}

// Converts nothing: the character must already be counted in the client's encoding.
json position_json(Position p) { return {{"line", p.line}, {"character", p.character}}; }

// The letters that a text begins with, behind its blanks: a section
// keyword behind "%%", or the keyword of a FORMAT entry.
std::string_view first_word_of(std::string_view text) {
    // Only letters are taken, so a colon, digit or blank ends the word: "  LABEL: x" gives LABEL.
    // Blank text, or text that begins with another sign, gives an empty view.
    size_t b = text.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    size_t e = b;
    while (e < text.size() && is_name_start(text[e])) ++e;
    return text.substr(b, e - b);
}

// Where each line begins that ends at a line feed, as the name scan reads them.
std::vector<size_t> feed_line_starts(std::string_view text) {
    std::vector<size_t> starts{0};
    for (size_t i = text.find('\n'); i != std::string_view::npos; i = text.find('\n', i + 1)) starts.push_back(i + 1);
    return starts;
}

// Bytes begin..end of one line as a range.
json span_on_line(int line, std::string_view text, size_t begin, size_t end, Encoding e) {
    // A column the compiler gives may fall on the second byte of a
    // character; a range holds whole characters.
    auto inside = [&text](size_t at) { return at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80; };
    while (begin > 0 && inside(begin)) --begin;
    while (inside(end)) ++end;
    // With a two-byte character on bytes 4 and 5, a begin of 5 has gone back to 4 and an end of 5
    // on to 6 before units_of counts them in the client's units.
    return {{"start", position_json({line, Document::units_of(text, begin, e)})},
            {"end", position_json({line, Document::units_of(text, end, e)})}};
}

// An empty detail or insert leaves its key out; without insertText the client inserts the label.
json item(const std::string& label, int kind, const std::string& detail = {}, const std::string& insert = {}) {
    json i = {{"label", label}, {"kind", kind}};
    if (!detail.empty()) i["detail"] = detail;
    if (!insert.empty()) i["insertText"] = insert;
    return i;
}

// The suffix is inserted but not shown: with ": " the entry LABEL reads LABEL in the list and
// writes "LABEL: ".
void add_words(json& items, std::span<const KeywordEntry> words, int kind, const char* suffix = "") {
    for (const KeywordEntry& w : words) items.push_back(item(w.name, kind, {}, std::string(w.name) + suffix));
}

}  // namespace

// lint is kept in lint_ because rename compiles the changed text with the same options, so that
// the two results can be compared.
Analysis::Analysis(const Document& document, const std::string& file_name, bool lint)
    : document_(document), file_name_(file_name), lint_(lint) {
    CompileOptions options;
    options.lint = lint;
    result_ = compile_source(file_name, document.text(), options);
    // Has to run before any other method reads result_: they all take its lines as the editor's,
    // counted from 1.
    to_document_lines();
}

// The compiler reads at most 256 characters at a time and numbers each read
// as a line: a longer line counts as two or more, and every line after it
// is numbered higher than the editor counts it. The compiler's numbers
// become the document's here, and a report's column the byte on the whole
// line.
void Analysis::to_document_lines() {
    // Nothing moves unless a line takes more than one read, or a byte-order
    // mark passed over moves the columns of the first.
    bool moved = document_.text().starts_with(BYTE_ORDER_MARK) || document_.has_lone_returns();
    for (int i = 0; i < document_.line_count() && !moved; ++i)
        moved = document_.line(i).size() >= static_cast<size_t>(MAX_LINE_READ);
    if (!moved) return;
    // Entry n - 1 is the byte at which the compiler's line n begins, whether a line feed or a full
    // read ended the one before.
    const std::vector<size_t> starts = read_starts(document_.text());
    auto map = [&](int& line, int* column) {
        if (line < 1) return;
        size_t at = static_cast<size_t>(line) - 1;
        if (at < starts.size()) {
            if (column && *column >= 0 && document_.has_lone_returns()) {
                // The compiler's line may hold lone carriage returns, which
                // end the editor's lines: the column's byte decides the line.
                Position p = document_.position_of(starts[at] + static_cast<size_t>(*column), Encoding::utf8);
                *column = p.character;
                line = p.line + 1;
                return;
            }
            // Here the read's start decides the line, and the bytes before it on that line are
            // added to the column. A finding or symbol has no column to go by, so it comes this
            // way even when the document has lone returns.
            Position begins = document_.position_of(starts[at], Encoding::utf8);
            if (column && *column >= 0) *column += begins.character;
            line = begins.line + 1;
        } else {
            // Past the end (a report at the end of input): as many lines on.
            int last = starts.empty() ? -1 : document_.position_of(starts.back(), Encoding::utf8).line;
            line = last + 1 + static_cast<int>(at - starts.size()) + 1;
        }
    };
    // A report without a line is left alone; report_line finds a place for it later.
    for (Report& r : result_.diagnostics)
        if (r.has_line) map(r.line, &r.column);
    for (LintFinding& f : result_.lint) map(f.line, nullptr);
    // Symbols must move as well, or declaration_token would look for their names on the wrong
    // line.
    for (DeclaredSymbol& sym : result_.symbols) map(sym.line, nullptr);
}

// Scans at the first call and keeps the list. The indexes that token_at gives and the spans of
// tokens_on refer to this one vector, so it must not be rebuilt while they are in use.
const std::vector<NameToken>& Analysis::tokens() const {
    if (tokens_) return *tokens_;
    tokens_ = scan_names(document_.text());
    if (document_.has_lone_returns()) {
        // The scan reads lines as the compiler does, to the line feed; a
        // lone carriage return before a name puts it on a later line here.
        std::vector<size_t> starts = feed_line_starts(document_.text());
        // Names keep their order here, since a later byte has no earlier position; the binary
        // search in tokens_on depends on that.
        for (NameToken& t : *tokens_) {
            Position p = document_.position_of(starts[static_cast<size_t>(t.line)] + static_cast<size_t>(t.column),
                                               Encoding::utf8);
            t.line = p.line;
            t.column = p.character;
        }
    }
    return *tokens_;
}

// A view, not a copy. A column at or past the line's end gives an empty view, and substr cuts a
// length that runs over the end.
std::string_view Analysis::text_of(const NameToken& t) const {
    std::string_view line = document_.line(t.line);
    if (static_cast<size_t>(t.column) >= line.size()) return {};
    return line.substr(static_cast<size_t>(t.column), static_cast<size_t>(t.length));
}

json Analysis::range_of(const NameToken& t, Encoding e) const {
    return span_on_line(t.line, document_.line(t.line), static_cast<size_t>(t.column),
                        static_cast<size_t>(t.column + t.length), e);
}

std::string_view Analysis::line_content(int line) const {
    std::string_view text = document_.line(line);
    // std::size also counts the closing zero of the array, hence the - 1. Only the first line is
    // tested for the mark.
    if (line == 0 && text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(std::size(BYTE_ORDER_MARK) - 1);
    return text;
}

json Analysis::whole_line(int line, Encoding e) const {
    std::string_view text = document_.line(line);
    // The distance between the two views is the length of the byte-order mark passed over, or 0.
    // It holds only while line_content returns a part of the same text.
    size_t mark = line_content(line).data() - text.data();
    size_t first = text.find_first_not_of(" \t", mark);
    // Example: "  DEF " is marked from 2 to 5. A line of four blanks without a mark has no first
    // or last sign and is marked in full, 0 to 4.
    if (first == std::string_view::npos) first = mark;
    size_t last = text.find_last_not_of(" \t\r");
    size_t end = last == std::string_view::npos ? text.size() : last + 1;
    return span_on_line(line, text, first, end, e);
}

// Gives a line from 0 inside the document: a report at the end of input may lie past the last line
// and is clamped back to it. With no lines at all the answer is 0.
int Analysis::report_line(const Report& r) const {
    int last = std::max(document_.line_count() - 1, 0);
    if (!r.has_line) {
        // Warning 1 names its lookup table last: it is shown on the table's header.
        for (const DeclaredSymbol& s : result_.symbols) {
            if (s.kind != SymbolKind::table_header) continue;
            // The blanks belong to the tail: a text ending in " of AT1" must not match a table T1.
            std::string tail = " of " + s.name;
            if (r.text.size() >= tail.size() && r.text.compare(r.text.size() - tail.size(), tail.size(), tail) == 0)
                return std::clamp(s.line - 1, 0, last);
        }
        // No header fits, so the report goes to the first line, where it is still seen.
        return 0;
    }
    return std::clamp(r.line - 1, 0, last);
}

// Each report starts with the whole of its line as range. It is narrowed only when that is the
// report's own line, so a column is not applied to a line that clamping or a table header chose.
json Analysis::diagnostics(Encoding e) const {
    json list = json::array();
    for (const Report& r : result_.diagnostics) {
        int line = report_line(r);
        json range = whole_line(line, e);
        // Narrowed to the item the message names, where it stands on the
        // line (the nearest to the read position, its first word); else to
        // the word at the read position: the word that ends there, or else
        // the one that begins there.
        std::string_view text = document_.line(line);
        // The last ": " counts, so a text with several keeps only its final part: "a: b: T1" gives
        // T1.
        size_t colon = r.text.rfind(": ");
        std::string_view item = colon == std::string::npos ? std::string_view() : std::string_view(r.text).substr(colon + 2);
        size_t found = std::string_view::npos;
        if (r.has_line && r.line - 1 == line && !item.empty()) {
            // Without a column near is the line's end, and the last whole occurrence wins. With a
            // column it is the last that begins at or before it, or else the first behind it:
            // occurrences at 3, 8 and 15 with near = 10 give 8, with near = 2 they give 3.
            size_t near = r.column >= 0 ? static_cast<size_t>(r.column) : text.size();
            for (size_t at = text.find(item); at != std::string_view::npos; at = text.find(item, at + 1)) {
                // An edge is tested only where the item itself has a name character there: T1 is
                // not found inside T12, while "[5]" may stand right behind a letter.
                bool whole = (at == 0 || !is_name_char(text[at - 1]) || !is_name_char(item.front())) &&
                             (at + item.size() >= text.size() || !is_name_char(text[at + item.size()]) ||
                              !is_name_char(item.back()));
                if (whole && (found == std::string_view::npos || at <= near)) found = at;
            }
        }
        if (found != std::string_view::npos) {
            size_t word = item.find_first_of(" \t");
            range = span_on_line(line, text, found, found + (word == std::string_view::npos ? item.size() : word), e);
        } else if (r.has_line && r.line - 1 == line && r.column >= 0 && static_cast<size_t>(r.column) <= text.size()) {
            // A column just behind a word marks back to its start: with T1 on bytes 7 and 8,
            // column 9 gives 7 to 9. In that case end stays at the column.
            size_t c = static_cast<size_t>(r.column);
            size_t begin = c, end = c;
            if (c > 0 && is_name_char(text[c - 1])) {
                while (begin > 0 && is_name_char(text[begin - 1])) --begin;
            } else {
                while (end < text.size() && is_name_char(text[end])) ++end;
                // No name touches the column: the single sign there is marked instead. At a blank
                // or the line's end begin equals end, and the whole line stays marked.
                if (end == c && c < text.size() && text[c] != ' ' && text[c] != '\t') ++end;
            }
            if (end > begin) range = span_on_line(line, text, begin, end, e);
        }
        // In the protocol 1 is an error and 2 a warning; a fatal report counts as an error even
        // when its kind is warning.
        json d = {{"range", range},
                  {"severity", r.kind == MessageKind::warning && !r.fatal ? 2 : 1},
                  {"source", "dscc"},
                  {"message", r.text}};
        // A fatal report carries no code, just as hover looks up no reference entry for it.
        if (!r.fatal) d["code"] = r.number;
        list.push_back(std::move(d));
    }
    for (const LintFinding& f : result_.lint) {
        int line = std::clamp(f.line - 1, 0, std::max(document_.line_count() - 1, 0));
        // Severity 3 is the protocol's information level, below a warning. The separate source
        // lets a user tell findings from the compiler's messages.
        list.push_back({{"range", whole_line(line, e)}, {"severity", 3}, {"source", "dscc lint"}, {"message", f.text}});
    }
    return list;
}

// Gives an index into tokens(), or -1. Both ends count, so that a cursor just behind a name still
// hits it: a name of length 3 at column 4 answers for bytes 4 to 7.
int Analysis::token_at(Position at, Encoding e) const {
    std::string_view line = document_.line(at.line);
    size_t byte = Document::bytes_of(line, at.character, e);
    // t must stay a reference into the vector: the index is its distance from the vector's start,
    // and a copy would have no such distance.
    for (const NameToken& t : tokens_on(at.line))
        if (byte >= static_cast<size_t>(t.column) && byte <= static_cast<size_t>(t.column + t.length))
            return static_cast<int>(&t - tokens().data());
    return -1;
}

std::span<const NameToken> Analysis::tokens_on(int line) const {
    // The scan reads the text in order, so the tokens are sorted by line.
    const std::vector<NameToken>& all = tokens();
    auto by_line = [](const NameToken& t, int l) { return t.line < l; };
    auto first = std::lower_bound(all.begin(), all.end(), line, by_line);
    // Searching for line + 1 from first on finds the end of this line's run; a line without names
    // gives an empty span.
    auto last = std::lower_bound(first, all.end(), line + 1, by_line);
    return {first, last};
}

// Sets token in every case, to -1 where no name stands. Callers may use it as an index once the
// result is 0 or more.
int Analysis::symbol_at(Position at, Encoding e, int& token) const {
    token = token_at(at, e);
    return token >= 0 ? resolve(tokens()[static_cast<size_t>(token)]) : -1;
}

// Joins a name in the text to its declaration and gives an index into result_.symbols, or -1. The
// place decides what can be meant: a name that is both a label and a define is the label at the
// start of a condition and the define behind its comparison.
int Analysis::resolve(const NameToken& t) const {
    std::string_view name = text_of(t);
    const std::vector<DeclaredSymbol>& symbols = result_.symbols;
    // Kinds are tried in the order given and the first symbol that fits wins, so the order inside
    // each list below is a precedence.
    auto find = [&](std::initializer_list<SymbolKind> kinds, bool fold = false) {
        for (SymbolKind kind : kinds)
            for (size_t i = 0; i < symbols.size(); ++i)
                if (symbols[i].kind == kind && (fold ? same_folded(symbols[i].name, name) : symbols[i].name == name))
                    return static_cast<int>(i);
        return -1;
    };
    switch (t.place) {
    // A chain word may be a command instead of a call; it gives -1 unless a table is declared
    // under that name.
    case NamePlace::header:
    case NamePlace::chain_word:
    case NamePlace::equ_table: return find({SymbolKind::table});
    case NamePlace::format_head:
        if (t.entry == 'C') return find({SymbolKind::clock});
        if (t.entry == 'L') return find({SymbolKind::label});
        if (t.entry == 'S') return find({SymbolKind::clock_sequence});
        return -1;
    // A clock here may be spelled in another letter case than its declaration; it is still an
    // occurrence, and rename replaces it too.
    case NamePlace::format_clock: return find({SymbolKind::clock}, true);
    case NamePlace::merge_clock: return find({SymbolKind::clock});
    case NamePlace::format_label:
    case NamePlace::equ_head:
    case NamePlace::print_label: return find({SymbolKind::label, SymbolKind::label_identifier});
    case NamePlace::equ_alias: return find({SymbolKind::label_identifier});
    case NamePlace::def_name: return find({SymbolKind::variable, SymbolKind::define});
    case NamePlace::condition:
        return find({SymbolKind::clock_sequence, SymbolKind::label, SymbolKind::label_identifier, SymbolKind::variable,
                     SymbolKind::define});
    case NamePlace::condition_value:
    case NamePlace::operand: return find({SymbolKind::variable, SymbolKind::define});
    // What is left are entry keywords, attribute, value and type words and plain text, none of
    // which refers to a declaration.
    default: return -1;
    }
}

// In text order, which rename needs to build its new text in one pass. The declaration is among
// them when the scan sees it, and for a table so is its header.
std::vector<NameToken> Analysis::occurrences(int symbol) const {
    std::vector<NameToken> found;
    if (symbol < 0) return found;
    for (const NameToken& t : tokens())
        if (resolve(t) == symbol) found.push_back(t);
    return found;
}

// The compiler gives the line of a declaration but not where the name stands on it, so the line's
// names are searched. The spelling is compared as well, because resolve alone may accept a clock
// in another letter case. A negative symbol gives nothing, which lets callers pass on what resolve
// returned.
std::optional<NameToken> Analysis::declaration_token(int symbol) const {
    if (symbol < 0) return std::nullopt;
    const DeclaredSymbol& s = result_.symbols[static_cast<size_t>(symbol)];
    for (const NameToken& t : tokens_on(s.line - 1))
        if (text_of(t) == s.name && resolve(t) == symbol) return t;
    return std::nullopt;
}

// Where a jump should land: a table goes to its %% header, a further label identifier to the label
// that heads its EQU line. Everything else goes to its declaration, and so does a table whose
// header is not found.
std::optional<NameToken> Analysis::definition_token(int symbol) const {
    if (symbol < 0) return std::nullopt;
    const DeclaredSymbol& s = result_.symbols[static_cast<size_t>(symbol)];
    if (s.kind == SymbolKind::table) {
        for (const NameToken& t : tokens())
            if (t.place == NamePlace::header && text_of(t) == s.name) return t;
    } else if (s.kind == SymbolKind::label_identifier) {
        for (const NameToken& t : tokens())
            if (t.line == s.line - 1 && t.place == NamePlace::equ_head) return t;
    }
    return declaration_token(symbol);
}

json Analysis::definition(const std::string& uri, Position at, Encoding e) const {
    int token = token_at(at, e);
    if (token < 0) return nullptr;
    // A keyword resolves to -1, which definition_token answers with nothing, so it ends in null
    // like a place without a name.
    std::optional<NameToken> target = definition_token(resolve(tokens()[static_cast<size_t>(token)]));
    if (!target) return nullptr;
    return {{"uri", uri}, {"range", range_of(*target, e)}};
}

json Analysis::references(const std::string& uri, Position at, bool with_declaration, Encoding e) const {
    json list = json::array();
    int token = token_at(at, e);
    if (token < 0) return list;
    int symbol = resolve(tokens()[static_cast<size_t>(token)]);
    std::optional<NameToken> declaration = declaration_token(symbol);
    for (const NameToken& t : occurrences(symbol)) {
        // The declaration is told by its position, since a use may be spelled the same. When it is
        // not found, nothing is left out.
        if (!with_declaration && declaration && t.line == declaration->line && t.column == declaration->column) continue;
        list.push_back({{"uri", uri}, {"range", range_of(t, e)}});
    }
    return list;
}

// The last line of a FORMAT entry that begins on `first`: where the braces
// it opens close again, strings and comments aside; `first` when it opens
// none there.
int Analysis::entry_last_line(int first) const {
    int depth = 0;
    bool opened = false, in_comment = false;
    for (int l = first; l < document_.line_count(); ++l) {
        std::string_view t = document_.line(l);
        // Begins anew on each line while in_comment carries over: an open string ends with its
        // line, an open comment does not.
        bool in_string = false;
        for (size_t i = 0; i < t.size(); ++i) {
            char c = t[i];
            bool pair = i + 1 < t.size();
            if (in_comment) {
                if (c == '*' && pair && t[i + 1] == '/') in_comment = false, ++i;
            } else if (in_string) {
                // Skips the sign behind a backslash, so that an escaped quote does not end the
                // string.
                if (c == '\\') ++i;
                else if (c == '"') in_string = false;
            } else if (c == '"') {
                in_string = true;
            } else if (c == '/' && pair && t[i + 1] == '*') {
                in_comment = true;
                ++i;
            } else if (c == '{') {
                ++depth;
                opened = true;
            } else if (c == '}' && opened && --depth == 0) {
                // The brace that brings depth back to 0 ends the entry: "{ a { b } }" counts 1, 2,
                // 1, 0. A closing brace before the first opening one is passed over.
                return l;
            }
        }
        // Stops when the first line has opened nothing, and before a line that begins with "%%",
        // so that an unclosed brace does not draw the next section into the entry.
        if (!opened || (l + 1 < document_.line_count() && document_.line(l + 1).starts_with("%%"))) return first;
    }
    return first;
}

json Analysis::document_symbols(bool hierarchical, const std::string& uri, Encoding e) const {
    const std::vector<DeclaredSymbol>& symbols = result_.symbols;
    auto lsp_kind = [](const DeclaredSymbol& s) {
        switch (s.kind) {
        case SymbolKind::section: return NAMESPACE;
        case SymbolKind::table:
        case SymbolKind::table_header: return FUNCTION;
        case SymbolKind::clock: return EVENT;
        case SymbolKind::label:
        case SymbolKind::label_identifier: return FIELD;
        case SymbolKind::clock_sequence: return ENUM;
        case SymbolKind::symbol: return ENUM_MEMBER;
        case SymbolKind::variable: return VARIABLE;
        case SymbolKind::define: return CONSTANT;
        }
        return VARIABLE;
    };
    // The name alone, or the whole line where the scan has no name that resolves to the symbol, as
    // for a section.
    auto selection = [&](size_t i) {
        std::optional<NameToken> t = declaration_token(static_cast<int>(i));
        return t ? range_of(*t, e) : whole_line(symbols[i].line - 1, e);
    };
    // From the start of the symbol's line to the end of last_line.
    auto lines_range = [&](size_t i, int last_line) {
        // The protocol wants a selection range to lie inside its symbol's range. Starting at
        // column 0 and running to the line's end ensures that, as long as last_line is not before
        // the symbol's line.
        std::string_view end_text = document_.line(last_line);
        return json{{"start", position_json({symbols[i].line - 1, 0})},
                    {"end", position_json({last_line, Document::units_of(end_text, end_text.size(), e)})}};
    };
    auto entry = [&](size_t i, int last_line) {
        const DeclaredSymbol& s = symbols[i];
        json detail = s.detail;
        // A negative figure means that none is known, and the detail stays as it is. 100 still
        // reads "used"; 101 reads "too large".
        if (s.kind == SymbolKind::section && s.name == "FORMAT" && result_.table_space_percent >= 0)
            detail = s.detail + ", " + std::to_string(result_.table_space_percent) + "% of the table space" +
                     (result_.table_space_percent > 100 ? ": too large" : " used");
        return json{{"name", s.name}, {"detail", detail}, {"kind", lsp_kind(s)}, {"range", lines_range(i, last_line)},
                    {"selectionRange", selection(i)}};
    };

    if (!hierarchical) {
        // A flat list has no selection ranges or details: only what it shows is worked out.
        json list = json::array();
        for (size_t i = 0; i < symbols.size(); ++i) {
            const DeclaredSymbol& s = symbols[i];
            // The flat list shows a table by its header only; the tree below also has the
            // declaration, as a child of its section.
            if (s.kind == SymbolKind::table) continue;
            list.push_back({{"name", s.name}, {"kind", lsp_kind(s)},
                            {"location", {{"uri", uri}, {"range", lines_range(i, s.line - 1)}}}});
        }
        return list;
    }
    int last_line = std::max(document_.line_count() - 1, 0);
    // The sections in order, each up to the line before the next; the
    // declarations inside a section are its children, a label's symbols
    // the label's.
    std::vector<size_t> heads;
    // Relies on result_.symbols being in text order: what stands between two heads belongs to the
    // first of them, and symbols before the first head do not enter the tree.
    for (size_t i = 0; i < symbols.size(); ++i)
        if (symbols[i].kind == SymbolKind::section || symbols[i].kind == SymbolKind::table_header) heads.push_back(i);
    json tree = json::array();
    for (size_t h = 0; h < heads.size(); ++h) {
        int end = h + 1 < heads.size() ? symbols[heads[h + 1]].line - 2 : last_line;
        // Keeps the end from falling before the section's own line when two heads share one.
        end = std::max(end, symbols[heads[h]].line - 1);
        json section = entry(heads[h], end);
        json children = json::array();
        // Holds places, not pointers, because push_back may move the children.
        std::map<int, size_t> label_child;  // label symbol -> its place among the children
        for (size_t i = heads[h] + 1; i < symbols.size() && (h + 1 >= heads.size() || i < heads[h + 1]); ++i) {
            const DeclaredSymbol& s = symbols[i];
            // owner is the index of the symbol's label. A symbol whose label is not in this
            // section fails the count and becomes a child of the section itself.
            if (s.kind == SymbolKind::symbol && label_child.count(s.owner)) {
                json& label = children[label_child[s.owner]];
                label["children"].push_back(entry(i, s.line - 1));
                // A parent's range has to hold its children's, so the label's grows to the end of
                // a symbol's line that lies further down. It does not shrink.
                if (s.line - 1 > label["range"]["end"]["line"].get<int>()) {
                    std::string_view t = document_.line(s.line - 1);
                    label["range"]["end"] = position_json({s.line - 1, Document::units_of(t, t.size(), e)});
                }
                continue;
            }
            bool entry_kind = s.kind == SymbolKind::clock || s.kind == SymbolKind::label ||
                              s.kind == SymbolKind::clock_sequence;
            // These entries may run over several lines, up to their closing brace; other
            // declarations get their own line only.
            json child = entry(i, entry_kind ? entry_last_line(s.line - 1) : s.line - 1);
            if (s.kind == SymbolKind::label) {
                child["children"] = json::array();
                // Must come before the push_back below, while size() is still the place the label
                // is about to take.
                label_child[static_cast<int>(i)] = children.size();
            }
            children.push_back(std::move(child));
        }
        section["children"] = std::move(children);
        tree.push_back(std::move(section));
    }
    return tree;
}

// Tries three sources in turn, each only when the one before gave no text: the symbol under the
// cursor, the figure for a FORMAT header, then the messages of the line. Messages therefore do not
// show while the cursor is on a declared name.
json Analysis::hover(Position at, Encoding e) const {
    std::string text;
    int token;
    int symbol = symbol_at(at, e, token);
    // Without the byte-order mark, or a "%%" behind one would not be the first sign of its line.
    std::string_view line = line_content(at.line);
    if (symbol >= 0) {
        const DeclaredSymbol& s = result_.symbols[static_cast<size_t>(symbol)];
        text = std::string("**") + kind_word(s) + "** `" + s.name + "`, declared on line " + std::to_string(s.line);
        if (s.kind == SymbolKind::table) {
            for (const DeclaredSymbol& h : result_.symbols)
                if (h.kind == SymbolKind::table_header && h.owner == symbol)
                    text += ", its table begins on line " + std::to_string(h.line);
        }
        text += "\n\n" + s.detail;
        if (s.kind == SymbolKind::label) {
            std::vector<std::string> names;
            // The value is cut out of the detail: 6 is the length of "value " with its blank, so a
            // detail that ends in "value 3" shows as "NAME = 3".
            for (const DeclaredSymbol& o : result_.symbols)
                if (o.kind == SymbolKind::symbol && o.owner == symbol) names.push_back(o.name + " = " + o.detail.substr(o.detail.find("value ") + 6));
            if (!names.empty()) {
                text += "\n\nsymbols:";
                for (const std::string& n : names) text += "\n- " + n;
            }
        }
    } else if (line.find("%%") != std::string_view::npos && line.find_first_not_of(" \t") == line.find("%%")) {
        // A section header: the FORMAT header shows how much of the table space the image takes.
        if (same_folded(first_word_of(line.substr(line.find("%%") + 2)), "FORMAT")) {
            text = "**FORMAT section**";
            // The compiler's own words: a figure over 100 is error 4, no use.
            if (result_.table_space_percent > 100)
                text += "\n\nresulting table too large: " + std::to_string(result_.table_space_percent) + " %";
            else if (result_.table_space_percent >= 0)
                text += "\n\nUsed " + std::to_string(result_.table_space_percent) + "% of maximum table space.";
            else
                text += "\n\nThe table space is known once the description compiles.";
        }
    }
    if (text.empty()) {
        // On a line with messages: each message's entry of the reference.
        for (const Report& r : result_.diagnostics) {
            // The same choice of line as in diagnostics, so a message is explained on the line
            // where it is marked.
            if (report_line(r) != at.line) continue;
            if (!text.empty()) text += "\n\n---\n\n";
            // A fatal report is not looked up, and a number may have no entry; both leave
            // reference empty, and the message's own text is shown.
            std::string reference = r.fatal ? std::string() : message_reference(r.kind == MessageKind::warning, r.number);
            text += reference.empty() ? r.text : reference;
        }
    }
    if (text.empty()) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", text}}}};
}

// place_at judges the place from the text as it stands, while the names offered are those the
// compile recorded. The list is not narrowed by the letters already typed; place.prefix only
// serves to find what stands before the word.
json Analysis::completion(Position at, Encoding e) const {
    std::string_view line = document_.line(at.line);
    size_t column = Document::bytes_of(line, at.character, e);
    int scan_line = at.line;
    if (document_.has_lone_returns()) {
        // The scan's lines end at line feeds only.
        size_t offset = document_.offset_of({at.line, 0}, Encoding::utf8) + column;
        std::vector<size_t> starts = feed_line_starts(document_.text());
        auto after = std::upper_bound(starts.begin(), starts.end(), offset);
        scan_line = static_cast<int>(after - starts.begin()) - 1;
        column = offset - starts[static_cast<size_t>(scan_line)];
    }
    CursorPlace place = place_at(document_.text(), scan_line, static_cast<int>(column));
    json items = json::array();
    auto declared = [&](std::initializer_list<SymbolKind> kinds, int kind) {
        for (const DeclaredSymbol& s : result_.symbols)
            for (SymbolKind k : kinds)
                if (s.kind == k) items.push_back(item(s.name, kind, s.detail));
    };
    // What stands before the word on its line: the last sign, the word
    // before it, and the first word, which names a FORMAT entry.
    std::string_view before = line.substr(0, std::min(line.size(), column - std::min(column, place.prefix.size())));
    // Example: in "unsigned ch" with the cursor at the end, before is "unsigned ", last is 'd' and
    // word_before is "unsigned". Behind "X1 = " last is '=' and word_before is empty.
    size_t sign_at = before.find_last_not_of(" \t");
    char last = sign_at == std::string_view::npos ? '\0' : before[sign_at];
    std::string_view trimmed = before.substr(0, sign_at == std::string_view::npos ? 0 : sign_at + 1);
    size_t word_at = trimmed.size();
    while (word_at > 0 && is_name_char(trimmed[word_at - 1])) --word_at;
    std::string_view word_before = trimmed.substr(word_at);
    std::string_view first_word = first_word_of(line);
    // Clocks that a FORMAT entry here may name: those declared on this line or before.
    auto clocks_so_far = [&] {
        for (size_t i = 0; i < result_.symbols.size(); ++i) {
            const DeclaredSymbol& s = result_.symbols[i];
            std::optional<NameToken> t = s.kind == SymbolKind::clock ? declaration_token(static_cast<int>(i)) : std::nullopt;
            if (t && t->line <= at.line) items.push_back(item(s.name, C_EVENT, s.detail));
        }
    };
    // Behind '$' only the digits of a local variable may follow.
    if (!before.empty() && before.back() == '$') return {{"isIncomplete", false}, {"items", items}};
    switch (place.place) {
    case NamePlace::header:
        add_words(items, section_keywords, C_MODULE);
        declared({SymbolKind::table}, C_CLASS);
        break;
    case NamePlace::format_entry:
        add_words(items, format_entry_words(), C_KEYWORD, ": ");
        break;
    case NamePlace::format_clock:
        clocks_so_far();
        // "none" stands alone in a label's clock list, and never in a sequence.
        if (place.entry != 'S' && last == '{') items.push_back(item("none", C_KEYWORD));
        break;
    case NamePlace::merge_clock:
        clocks_so_far();
        items.push_back(item("none", C_KEYWORD));
        break;
    case NamePlace::format_word: {
        // The entry letter picks the list: 'Q' inside a clock's qualifier, 'C' for a clock;
        // anything else gets the attributes of a label.
        if (place.expects_attribute) {
            add_words(items, place.entry == 'Q' ? qualifier_attribute_words()
                             : place.entry == 'C' ? clock_attribute_words()
                                                  : label_attribute_words(),
                      C_FIELD);
            break;
        }
        // With an attribute, its name picks the values. SYMBOLIC, BLOCKSIZE and PODS are told by
        // the first word of the cursor's line instead, so they are known only on the line that
        // bears the keyword. PODS offers threshold until a '{' stands before the word, and the
        // threshold types from there on.
        const std::string& a = place.attribute;
        if (a.empty() && same_folded(first_word, "SYMBOLIC")) add_words(items, symbolic_display_words(), C_ENUM);
        else if (a.empty() && same_folded(first_word, "BLOCKSIZE")) add_words(items, block_size_words(), C_ENUM);
        else if (a.empty() && same_folded(first_word, "PODS") && before.find('{') != std::string_view::npos)
            add_words(items, threshold_type_words(), C_ENUM);
        else if (a.empty() && same_folded(first_word, "PODS")) items.push_back(item("threshold", C_FIELD));
        else if (a == "symbolviewsize") add_words(items, symbol_view_size_words(), C_ENUM);
        else if (a == "edge") add_words(items, clock_edge_words(), C_ENUM);
        else if (a == "levels") add_words(items, qualifier_level_words(), C_ENUM);
        else if (a == "radix") add_words(items, label_radix_words(), C_ENUM);
        else if (a == "type") add_words(items, label_type_words(), C_ENUM);
        else if (a == "timing") add_words(items, timing_words, C_ENUM);
        else if (a == "display") add_words(items, display_words, C_ENUM);
        else if (a == "required" || a == "symbolic") add_words(items, yes_no_words, C_ENUM);
        else if (a == "polarity")
            for (const char* w : {"positive", "negative"}) items.push_back(item(w, C_ENUM));
        break;
    }
    case NamePlace::def_type:
        // The sign is already written, so the word is offered without it; "#define" here would
        // double it.
        if (last == '#') {
            items.push_back(item("define", C_KEYWORD, {}, "define "));
            break;
        }
        for (const char* w : {"int", "char", "long", "unsigned", "static"}) items.push_back(item(w, C_KEYWORD));
        if (place.line_start) items.push_back(item("#define", C_KEYWORD, {}, "#define "));
        break;
    // The name itself is the user's to choose, so only type words that may still follow are
    // offered.
    case NamePlace::def_name:
        // A second type word: "unsigned int", "unsigned char", "static char".
        if (same_folded(word_before, "unsigned"))
            for (const char* w : {"int", "char"}) items.push_back(item(w, C_KEYWORD));
        if (same_folded(word_before, "static")) items.push_back(item("char", C_KEYWORD));
        break;
    case NamePlace::equ_head:
        for (const char* w : {"LT", "IT", "VT"}) items.push_back(item(std::string(w) + ":", C_KEYWORD, {}, std::string(w) + ": "));
        declared({SymbolKind::label}, C_FIELD);
        break;
    case NamePlace::condition:
        // What a comparison begins with; START conditions name clock
        // sequences and labels only.
        declared({SymbolKind::clock_sequence}, C_ENUM);
        declared({SymbolKind::label, SymbolKind::label_identifier}, C_FIELD);
        if (place.section == SectionKind::start) break;
        declared({SymbolKind::variable}, C_VARIABLE);
        add_words(items, tell_keywords, C_KEYWORD);
        break;
    case NamePlace::condition_value:
        declared({SymbolKind::variable}, C_VARIABLE);
        declared({SymbolKind::define}, C_CONSTANT);
        break;
    case NamePlace::chain_word:
        add_words(items, command_keywords, C_KEYWORD);
        declared({SymbolKind::table}, C_FUNCTION);
        break;
    case NamePlace::operand: {
        // In brackets a table call's operand; in a block the destination of
        // an operation (after '{' or ';') is a variable, what it takes may
        // also be a define or TELL.
        size_t bracket = before.rfind('['), block = before.rfind('{');
        // The cursor is in brackets when the last '[' stands behind the last '{' and no ']' has
        // closed it: so in "{ X1 = TAB[", but not in "TAB[1] { X1 = ".
        bool in_brackets = bracket != std::string_view::npos && (block == std::string_view::npos || bracket > block) &&
                           before.find(']', bracket) == std::string_view::npos;
        declared({SymbolKind::variable}, C_VARIABLE);
        if (!in_brackets && (last == '{' || last == ';')) break;
        declared({SymbolKind::define}, C_CONSTANT);
        if (!in_brackets) add_words(items, tell_keywords, C_KEYWORD);
        break;
    }
    case NamePlace::print_label: declared({SymbolKind::label, SymbolKind::label_identifier}, C_FIELD); break;
    case NamePlace::text:
        // Headers are offered only at the start of a line with nothing typed; letters written
        // there without "%%" get no list.
        if (place.line_start && !place.prefix.empty()) break;
        if (place.line_start)
            for (const KeywordEntry& k : section_keywords)
                items.push_back(item(std::string("%%") + k.name, C_MODULE, {}, std::string("%%") + k.name));
        break;
    default: break;
    }
    // A word may come from two lists (a label that is also a define's
    // namesake): each once.
    json unique = json::array();
    // The first item with a label stays, so the order in which the cases above add their lists
    // decides which kind and detail a shared name shows.
    std::vector<std::string> seen;
    for (json& i : items) {
        std::string label = i["label"];
        if (std::find(seen.begin(), seen.end(), label) != seen.end()) continue;
        seen.push_back(label);
        unique.push_back(std::move(i));
    }
    // isIncomplete false tells the client that the list is whole: it filters by further letters
    // itself and need not ask again.
    return {{"isIncomplete", false}, {"items", unique}};
}

namespace {
// Shared by prepare_rename and rename, so that both refuse in the same words.
const char* const no_name_to_rename = "no declared name here to rename";
}  // namespace

// Tells only whether a declared name stands here and where; the new name is not known yet and is
// judged in rename. refusal is set when null is returned.
json Analysis::prepare_rename(Position at, Encoding e, std::string& refusal) const {
    int token;
    int symbol = symbol_at(at, e, token);
    if (symbol < 0) {
        refusal = no_name_to_rename;
        return nullptr;
    }
    const NameToken& t = tokens()[static_cast<size_t>(token)];
    // The placeholder is the spelling at the cursor, which for a clock in a braced list may differ
    // in letter case from the declaration.
    return {{"range", range_of(t, e)}, {"placeholder", std::string(text_of(t))}};
}

// Tests from cheap to costly: the form of the new name, reserved words, a clash with another
// declaration, and last a compile of the changed text. It changes nothing itself but returns edits
// for the client to apply; each null comes with refusal set.
json Analysis::rename(const std::string& uri, Position at, const std::string& new_name, Encoding e,
                      std::string& refusal) const {
    int token;
    int symbol = symbol_at(at, e, token);
    if (symbol < 0) {
        refusal = no_name_to_rename;
        return nullptr;
    }
    const DeclaredSymbol& s = result_.symbols[static_cast<size_t>(symbol)];
    if (!is_identifier(new_name)) {
        refusal = "'" + new_name + "' is not a name: a name begins with a letter and goes on with letters, digits and _";
        return nullptr;
    }
    if (is_reserved(new_name)) {
        refusal = "'" + new_name + "' is a keyword of the description language";
        return nullptr;
    }
    // An unchanged name succeeds with no edits and saves the second compile.
    if (new_name == s.name) return {{"changes", {{uri, json::array()}}}};
    for (const DeclaredSymbol& other : result_.symbols) {
        // The renamed symbol must be left out, or a clock could not change its letter case alone:
        // clk to CLK would clash with itself.
        if (&other == &s || other.kind == SymbolKind::section || other.kind == SymbolKind::symbol ||
            other.kind == SymbolKind::table_header)
            continue;
        // Braced lists find clocks in any letter case, so a clash is folded when either side is a
        // clock: beside a clock Clk, a label cannot become CLK.
        bool fold = other.kind == SymbolKind::clock || s.kind == SymbolKind::clock;
        if (fold ? same_folded(other.name, new_name) : other.name == new_name) {
            refusal = "'" + new_name + "' is already the name of the " + kind_word(other) + " declared on line " +
                      std::to_string(other.line);
            return nullptr;
        }
    }
    // The edits, and the text they make: it must compile as well as before.
    // Built in one pass: replacing in place would move the rest of the text
    // once for every occurrence.
    std::vector<NameToken> places = occurrences(symbol);
    std::string_view old_text = document_.text();
    std::string text;
    text.reserve(old_text.size() + places.size() * new_name.size());
    // The first byte of the old text not yet taken over. Renaming T1 to T25 in "T1 + T1" appends
    // T25, then " + " and T25, with copied at 2 and then 7. The places must be in order and apart,
    // or at - copied would wrap around.
    size_t copied = 0;
    for (const NameToken& t : places) {
        size_t at = document_.offset_of({t.line, 0}, Encoding::utf8) + static_cast<size_t>(t.column);
        text.append(old_text.substr(copied, at - copied)).append(new_name);
        copied = at + static_cast<size_t>(t.length);
    }
    text.append(old_text.substr(copied));
    CompileOptions options;
    options.lint = lint_;
    // Compiled directly and not through an Analysis, so the lines in after are the compiler's own
    // count.
    CompileResult after = compile_source(file_name_, text, options);
    // A report the text had before may stay (its item may now name the new
    // name); any other is what the rename would break.
    std::multiset<std::pair<int, MessageKind>> before_reports;
    // Only number and kind are compared: the text may hold the changed name.
    for (const Report& r : result_.diagnostics) before_reports.insert({r.number, r.kind});
    for (const Report& r : after.diagnostics) {
        auto it = before_reports.find({r.number, r.kind});
        if (it != before_reports.end()) {
            // Erasing by iterator takes out one report, so each old one excuses one new one: two
            // of a kind before and three after leave one over, and the rename is refused.
            before_reports.erase(it);
            continue;
        }
        refusal = "after the rename the description would not compile: " + console_line(r);
        // Drops the line feed that ends a console line, so the refusal stays a single line.
        if (!refusal.empty() && refusal.back() == '\n') refusal.pop_back();
        return nullptr;
    }
    // Catches a failure that left no new report. A description that failed before may still be
    // renamed, as long as no report is added; there is then no pair of images to compare.
    if (after.exit_code != 0 && result_.exit_code == 0) {
        refusal = "after the rename the description would not compile";
        return nullptr;
    }
    // Names are not kept in the disassembler file: a rename that changes
    // it has changed more than the name.
    if (after.exit_code == 0 && result_.exit_code == 0 && after.image != result_.image) {
        refusal = "the rename would change the disassembler file, not only a name";
        return nullptr;
    }
    json edits = json::array();
    // The ranges are those of the old text, as the protocol wants: all edits of one answer refer
    // to the document before any of them is applied.
    for (const NameToken& t : places) edits.push_back({{"range", range_of(t, e)}, {"newText", new_name}});
    return {{"changes", {{uri, std::move(edits)}}}};
}

}  // namespace dscc::lsp
