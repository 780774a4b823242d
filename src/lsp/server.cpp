/*
 * Runs a language server session: frames are read one at a time, parsed, checked as JSON-RPC and
 * handed on as a request, which is answered, or as a notification, which is not. The state decides
 * what is served: initialize first, then work on documents, and after shutdown no more requests.
 * Opening or changing a document compiles it at once, keeps the Analysis under its URI and
 * publishes the diagnostics; later requests read that kept Analysis. An Analysis refers to its
 * Document, so new text must be followed by analyse before the next request.
 */
#include "lsp/server.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "lsp/framing.h"

#ifndef DSCC_VERSION
#error "DSCC_VERSION must be defined by the build"
#endif

namespace dscc::lsp {

namespace {

// The file name the messages show: the last part of the URI, decoded.
std::string file_name_of(const std::string& uri) {
    // Without a slash find_last_of gives npos, and npos + 1 is 0: the whole URI is the name.
    std::string name = uri.substr(uri.find_last_of('/') + 1);
    std::string decoded;
    for (size_t i = 0; i < name.size(); ++i) {
        // The value of a hex digit, or -1; | 0x20 folds capitals to small letters. "%4A" gives 4 *
        // 16 + 10 = 74, the letter J. A percent sign without two hex digits behind it is kept as
        // it stands.
        auto hex = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c | 0x20) >= 'a' && (c | 0x20) <= 'f' ? (c | 0x20) - 'a' + 10 : -1; };
        if (name[i] == '%' && i + 2 < name.size() && hex(name[i + 1]) >= 0 && hex(name[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(name[i + 1]) * 16 + hex(name[i + 2]));
            i += 2;
        } else {
            decoded += name[i];
        }
    }
    // Empty when the URI ends in a slash.
    return decoded.empty() ? "description.dsc" : decoded;
}

// Beyond the range of int (more than the protocol allows) a number is taken
// as the largest or smallest: past the end, or before the start.
int clamped_int(const json& n) {
    // The parser stores a whole number without a minus sign as unsigned, so it is compared as
    // unsigned: 4294967295 becomes INT_MAX, where the cast alone would give -1.
    if (n.is_number_unsigned()) return static_cast<int>(std::min<unsigned long long>(n.get<unsigned long long>(), INT_MAX));
    // A fraction is clamped before it is cut to a whole number: converting
    // a double beyond the range of the integer is undefined.
    if (n.is_number_float()) return static_cast<int>(std::clamp<double>(n.get<double>(), INT_MIN, INT_MAX));
    // Negative whole numbers come here. A string makes get throw, which dispatch answers with
    // INVALID_PARAMS for a request and logs for a notification.
    long long v = n.get<long long>();
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// at throws when a member is missing, so a position is read whole or not at all.
Position position_of(const json& p) { return {clamped_int(p.at("line")), clamped_int(p.at("character"))}; }

Range range_of(const json& r) { return {position_of(r.at("start")), position_of(r.at("end"))}; }

// Thrown by a handler whose request cannot be served as asked.
struct RequestFailed {
    // Not derived from std::exception, so dispatch needs a handler of its own for it.
    int code;
    std::string message;
};

}  // namespace

// Returns the exit code of the process: 0 when shutdown came before the exit or the end of the
// stream, else 1, as the protocol asks.
int Server::run(std::istream& in) {
    FrameReader reader(in);
    for (;;) {
        Frame frame = reader.next();
        switch (frame.kind) {
        case Frame::end: return state_ == State::shut_down ? 0 : 1;
        case Frame::bad_header:
            // No id can be known: the answer is a log line, and reading goes on.
            log("dscc-lsp: " + frame.reason);
            break;
        case Frame::too_large: respond_error(nullptr, INVALID_REQUEST, frame.reason); break;
        case Frame::message:
            if (!handle(frame.body)) return state_ == State::shut_down ? 0 : 1;
            break;
        }
    }
}

// Returns false once an exit notification has been handled, which makes run stop; a message that
// is refused keeps the loop going.
bool Server::handle(const std::string& body) {
    // No message of the protocol nests deeply, and the handlers copy what
    // they read, which recurses: deeper values are dropped while parsing
    // and the message is refused.
    constexpr int MAX_NESTING = 64;
    bool too_deep = false;
    // Returning false makes the parser discard the value; the flag remembers it, since parse
    // itself reports no error for that.
    auto guard = [&too_deep](int depth, json::parse_event_t, json&) {
        if (depth > MAX_NESTING) too_deep = true;
        return depth <= MAX_NESTING;
    };
    json message;
    try {
        message = json::parse(body, guard);
    } catch (const json::exception& e) {
        // The frame was consumed whole, so the next message can still be read after a body that
        // does not parse.
        respond_error(nullptr, PARSE_ERROR, std::string("Parse error: ") + e.what());
        return !exited_;
    }
    if (too_deep) {
        // Only the deep values were dropped, so an id at the top can still be answered. One that
        // is no whole number or string is answered as null.
        json id = message.is_object() ? message.value("id", json()) : json();
        if (!id.is_number_integer() && !id.is_string()) id = nullptr;
        respond_error(id, INVALID_REQUEST, "a message nested deeper than " + std::to_string(MAX_NESTING) + " levels");
        return !exited_;
    }
    dispatch(message);
    return !exited_;
}

void Server::dispatch(const json& message) {
    if (!message.is_object()) {
        respond_error(nullptr, INVALID_REQUEST, "a message is a JSON object");
        return;
    }
    // The presence of an id makes a message a request; a null id counts as present and gets an
    // answer. The check also guards the [] below, which on a const object needs the key to exist.
    bool has_id = message.contains("id");
    json id = has_id ? message["id"] : json();
    if (has_id && !id.is_number_integer() && !id.is_string() && !id.is_null()) {
        respond_error(nullptr, INVALID_REQUEST, "an id is a number or a string");
        return;
    }
    auto method_it = message.find("method");
    if (method_it == message.end()) {
        // A response to a request of ours (we send none): nothing to do.
        if (has_id && (message.contains("result") || message.contains("error"))) return;
        respond_error(id, INVALID_REQUEST, "a message without a method");
        return;
    }
    // A missing jsonrpc reads as null and so differs from "2.0". Without an id there is nobody to
    // answer, and the message is dropped.
    if (!method_it->is_string() || message.value("jsonrpc", json()) != "2.0") {
        if (has_id) respond_error(id, INVALID_REQUEST, "not a JSON-RPC 2.0 request");
        return;
    }
    const std::string method = *method_it;
    json params = message.value("params", json::object());
    if (!has_id) {
        // A notification may not be answered, so a failure in it ends as a log message.
        try {
            notification(method, params);
        } catch (const std::exception& e) {
            log("dscc-lsp: " + method + ": " + e.what());
        }
        return;
    }
    try {
        // request finishes before respond is entered, so a throw from it leaves only the error
        // answer. json::exception derives from std::exception and must be caught before it, or bad
        // parameters would be reported as INTERNAL_ERROR.
        respond(id, request(method, params));
    } catch (const RequestFailed& f) {
        respond_error(id, f.code, f.message);
    } catch (const json::exception& e) {
        respond_error(id, INVALID_PARAMS, method + ": " + e.what());
    } catch (const std::exception& e) {
        respond_error(id, INTERNAL_ERROR, method + ": " + e.what());
    }
}

json Server::request(const std::string& method, const json& params) {
    // An initialize that throws leaves the state fresh, so the client may send it again.
    if (state_ == State::fresh) {
        if (method == "initialize") return initialize(params);
        throw RequestFailed{SERVER_NOT_INITIALIZED, "the server is not initialized"};
    }
    if (state_ == State::shut_down) throw RequestFailed{INVALID_REQUEST, "the server is shutting down"};
    if (method == "initialize") throw RequestFailed{INVALID_REQUEST, "initialize was received before"};
    if (method == "shutdown") {
        // From here on requests are refused and document notifications dropped; exit now ends run
        // with 0.
        state_ = State::shut_down;
        return nullptr;
    }
    Position at;
    if (method == "textDocument/definition") {
        // analysis_of reads textDocument.uri with at and throws when it is missing, so the
        // unchecked [] on the next line finds its keys. The same holds for the requests below.
        const Analysis* a = analysis_of(params, &at);
        return a ? a->definition(params["textDocument"]["uri"], at, encoding_) : json();
    }
    if (method == "textDocument/references") {
        const Analysis* a = analysis_of(params, &at);
        bool declaration = params.value("context", json::object()).value("includeDeclaration", true);
        return a ? a->references(params["textDocument"]["uri"], at, declaration, encoding_) : json::array();
    }
    if (method == "textDocument/documentSymbol") {
        // No position is passed, so none is required in the parameters.
        const Analysis* a = analysis_of(params);
        return a ? a->document_symbols(hierarchical_symbols_, params["textDocument"]["uri"], encoding_) : json::array();
    }
    if (method == "textDocument/hover") {
        const Analysis* a = analysis_of(params, &at);
        return a ? a->hover(at, encoding_) : json();
    }
    if (method == "textDocument/completion") {
        const Analysis* a = analysis_of(params, &at);
        return a ? a->completion(at, encoding_) : json{{"isIncomplete", false}, {"items", json::array()}};
    }
    if (method == "textDocument/prepareRename" || method == "textDocument/rename") {
        const Analysis* a = analysis_of(params, &at);
        // An error here, not null as for the lookups above: the client must learn why nothing was
        // renamed.
        if (!a) throw RequestFailed{REQUEST_FAILED, "the document is not open"};
        std::string refusal;
        json answer = method == "textDocument/rename"
                          ? a->rename(params["textDocument"]["uri"], at, params.at("newName").get<std::string>(),
                                      encoding_, refusal)
                          : a->prepare_rename(at, encoding_, refusal);
        // The refusal text decides, not the answer: any text in it turns the answer into an error
        // that shows the reason.
        if (!refusal.empty()) throw RequestFailed{REQUEST_FAILED, refusal};
        return answer;
    }
    throw RequestFailed{METHOD_NOT_FOUND, "unknown method: " + method};
}

void Server::notification(const std::string& method, const json& params) {
    if (method == "exit") {
        // Taken in every state, even before initialize; handle then returns false.
        exited_ = true;
        return;
    }
    // Before initialize and after shutdown, notifications are dropped.
    if (state_ != State::running) return;
    if (method == "textDocument/didOpen") {
        open(params);
    } else if (method == "textDocument/didChange") {
        change(params);
    } else if (method == "textDocument/didClose") {
        std::string uri = params.at("textDocument").at("uri");
        documents_.close(uri);
        analyses_.erase(uri);
        // Diagnostics stay with the client until replaced, so an empty list clears those of the
        // closed document.
        send({{"jsonrpc", "2.0"}, {"method", "textDocument/publishDiagnostics"},
              {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    } else if (method == "textDocument/didSave") {
        // The text on disk is the text we compiled; with the text sent, it is taken.
        std::string uri = params.at("textDocument").at("uri");
        Document* d = documents_.find(uri);
        // Text equal to ours needs no new compile; the version is left alone either way.
        if (d && params.contains("text") && params["text"].is_string() && params["text"].get<std::string>() != d->text()) {
            d->set_text(params["text"]);
            analyse(uri, *d);
        }
    }
    // Every other notification ($/cancelRequest, initialized, ...) needs nothing.
}

json Server::initialize(const json& params) {
    // Everything is read before anything is set: parameters that cannot be
    // read leave the server as it was, to be initialized again.
    const json capabilities = params.value("capabilities", json::object());
    const json general = capabilities.value("general", json::object());
    Encoding encoding = encoding_;
    // UTF-8 is taken wherever it stands in the client's list; without it encoding_ keeps its
    // value.
    for (const json& e : general.value("positionEncodings", json::array()))
        if (e == "utf-8") encoding = Encoding::utf8;
    bool hierarchical = capabilities.value("textDocument", json::object())
                            .value("documentSymbol", json::object())
                            .value("hierarchicalDocumentSymbolSupport", false);
    const json options = params.value("initializationOptions", json::object());
    // Options may be null, on which value would throw; then lint_ stays as it is. An object
    // without "lint" turns it off.
    bool lint = options.is_object() ? options.value("lint", false) : lint_;
    state_ = State::running;
    encoding_ = encoding;
    hierarchical_symbols_ = hierarchical;
    lint_ = lint;
    // A change of 2 announces incremental sync, so change() gets ranges to apply; includeText
    // makes didSave carry the text compared there. The encoding named here is the one all columns
    // are then counted in.
    return {{"capabilities",
             {{"positionEncoding", encoding_ == Encoding::utf8 ? "utf-8" : "utf-16"},
              {"textDocumentSync", {{"openClose", true}, {"change", 2}, {"save", {{"includeText", true}}}}},
              {"definitionProvider", true},
              {"referencesProvider", true},
              {"renameProvider", {{"prepareProvider", true}}},
              {"documentSymbolProvider", true},
              {"hoverProvider", true},
              {"completionProvider", {{"triggerCharacters", {"%", "<", "$", "{", "(", "!", "["}}}}}},
            {"serverInfo", {{"name", "dscc-lsp"}, {"version", DSCC_VERSION}}}};
}

void Server::open(const json& params) {
    const json& doc = params.at("textDocument");
    std::string uri = doc.at("uri");
    // A URI already open gets its text replaced in place. The store is a std::map, so the
    // reference an Analysis keeps stays valid while other documents come and go.
    Document& d = documents_.open(uri, doc.at("text").get<std::string>(), doc.value("version", 0LL));
    analyse(uri, d);
}

void Server::change(const json& params) {
    const json& doc = params.at("textDocument");
    std::string uri = doc.at("uri");
    Document* d = documents_.find(uri);
    // Changes to a document that is not open are ignored.
    if (!d) return;
    // Every change is read before the first is applied: a malformed one
    // leaves the text as it was, not half changed.
    struct Change {
        std::optional<Range> range;
        std::string text;
    };
    std::vector<Change> changes;
    for (const json& c : params.at("contentChanges"))
        changes.push_back({c.contains("range") ? std::optional(range_of(c["range"])) : std::nullopt,
                           c.at("text").get<std::string>()});
    // Order matters: each range counts in the text the changes before it left. With "abc",
    // inserting "x" at 0:0 gives "xabc", and a second change deleting 0:0 to 0:1 removes that "x",
    // not the "a".
    for (Change& c : changes) {
        if (c.range)
            d->replace(*c.range, c.text, encoding_);
        else
            d->set_text(std::move(c.text));
    }
    if (doc.contains("version") && doc["version"].is_number_integer()) d->set_version(doc["version"]);
    // One compile for the whole batch, after the version is set, so the diagnostics carry the new
    // version.
    analyse(uri, *d);
}

void Server::analyse(const std::string& uri, const Document& document) {
    // If the compile throws, the slot stays null and analysis_of treats the document as one that
    // is not open.
    auto& slot = analyses_[uri];
    slot.reset();  // the old one refers to the text that changed
    slot = std::make_unique<Analysis>(document, file_name_of(uri), lint_);
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", uri}, {"version", document.version()}, {"diagnostics", slot->diagnostics(encoding_)}}}});
}

// The position is read before the lookup, so a malformed one is an error even for an unknown
// document. The pointer holds until the document is analysed again or closed.
const Analysis* Server::analysis_of(const json& params, Position* at) {
    std::string uri = params.at("textDocument").at("uri");
    if (at) *at = position_of(params.at("position"));
    auto it = analyses_.find(uri);
    return it == analyses_.end() ? nullptr : it->second.get();
}

// With replace, dump writes U+FFFD for a broken sequence where its default would throw. A throw
// here could come from inside a catch block of dispatch or handle, and nothing in run would stop
// it.
void Server::send(const json& message) {
    // Invalid UTF-8 cannot reach a message: what the client sent was valid.
    write_frame(out_, message.dump(-1, ' ', false, json::error_handler_t::replace));
}

void Server::respond(const json& id, json result) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

// The id is null when the request's own could not be read.
void Server::respond_error(const json& id, int code, const std::string& message) {
    send({{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}});
}

// Standard output carries the protocol, so log text travels as a notification too; type 3 is the
// protocol's Info level.
void Server::log(const std::string& message) {
    send({{"jsonrpc", "2.0"}, {"method", "window/logMessage"}, {"params", {{"type", 3}, {"message", message}}}});
}

}  // namespace dscc::lsp
