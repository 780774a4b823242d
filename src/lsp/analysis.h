// What the server knows of one document: the compiler's results for its
// text and where its names stand, and the answers built from them
// (diagnostics, definition, references, rename, outline, hover,
// completion) as protocol values.
#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "library/compile_source.h"
#include "library/name_scan.h"
#include "lsp/documents.h"

namespace dscc::lsp {

using json = nlohmann::json;

class Analysis {
public:
    // Compiles the document's text under the file name the messages show.
    Analysis(const Document& document, const std::string& file_name, bool lint);

    const CompileResult& result() const { return result_; }

    json diagnostics(Encoding e) const;
    // Each null (or an empty list) where the position holds no name.
    json definition(const std::string& uri, Position at, Encoding e) const;
    json references(const std::string& uri, Position at, bool with_declaration, Encoding e) const;
    json document_symbols(bool hierarchical, const std::string& uri, Encoding e) const;
    json hover(Position at, Encoding e) const;
    json completion(Position at, Encoding e) const;
    // The range of the name at the position and its text, for
    // prepareRename; an error text when it cannot be renamed.
    json prepare_rename(Position at, Encoding e, std::string& refusal) const;
    // A workspace edit; an empty value and the reason when refused.
    json rename(const std::string& uri, Position at, const std::string& new_name, Encoding e,
                std::string& refusal) const;

private:
    void to_document_lines();
    // The token under a position, or -1.
    int token_at(Position at, Encoding e) const;
    // The name tokens of one line of the document.
    std::span<const NameToken> tokens_on(int line) const;
    // The declared symbol a token stands for, or -1.
    int resolve(const NameToken& token) const;
    // The declared symbol the name under a position stands for, or -1;
    // token is set to the name's token, or -1.
    int symbol_at(Position at, Encoding e, int& token) const;
    // Where a symbol's name stands on its declaration line.
    std::optional<NameToken> declaration_token(int symbol) const;
    int entry_last_line(int first) const;
    // The symbol a definition leads to: a table's header, an EQU name's head.
    std::optional<NameToken> definition_token(int symbol) const;
    std::vector<NameToken> occurrences(int symbol) const;
    std::string_view text_of(const NameToken& token) const;
    // A line of the document without the byte-order mark that may open the first.
    std::string_view line_content(int line) const;
    json range_of(const NameToken& token, Encoding e) const;
    json whole_line(int line, Encoding e) const;
    // The line of a report as the document's line, from 0.
    int report_line(const Report& report) const;

    const std::vector<NameToken>& tokens() const;

    const Document& document_;
    std::string file_name_;
    bool lint_;
    CompileResult result_;
    // Read only when a request needs the names, not for the diagnostics.
    mutable std::optional<std::vector<NameToken>> tokens_;
};

}  // namespace dscc::lsp
