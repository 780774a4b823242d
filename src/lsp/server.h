// The language server: reads framed JSON-RPC messages, keeps the open
// documents, compiles each on every change and answers the requests. It
// writes only protocol messages to its output and ends only at "exit" or
// at the end of its input; anything malformed gets the protocol's error
// response, or is dropped where the protocol wants no answer.
#pragma once

#include <nlohmann/json.hpp>

#include <istream>
#include <map>
#include <memory>
#include <ostream>
#include <string>

#include "lsp/analysis.h"
#include "lsp/documents.h"

namespace dscc::lsp {

class Server {
public:
    explicit Server(std::ostream& out) : out_(out) {}

    // Serves until "exit" or the end of the input; the exit code: 0 after a
    // shutdown request, 1 otherwise.
    int run(std::istream& in);
    // One message's body; false once "exit" has been received.
    bool handle(const std::string& body);

private:
    void dispatch(const json& message);
    json request(const std::string& method, const json& params);
    void notification(const std::string& method, const json& params);

    json initialize(const json& params);
    void open(const json& params);
    void change(const json& params);
    void analyse(const std::string& uri, const Document& document);
    const Analysis* analysis_of(const json& params, Position* at = nullptr);

    void send(const json& message);
    void respond(const json& id, json result);
    void respond_error(const json& id, int code, const std::string& message);
    void log(const std::string& message);

    std::ostream& out_;
    enum class State { fresh, running, shut_down } state_ = State::fresh;
    bool exited_ = false;
    Encoding encoding_ = Encoding::utf16;
    bool hierarchical_symbols_ = false;
    bool lint_ = false;
    DocumentStore documents_;
    std::map<std::string, std::unique_ptr<Analysis>> analyses_;
};

// JSON-RPC's and the protocol's error codes.
enum ErrorCode {
    PARSE_ERROR = -32700,
    INVALID_REQUEST = -32600,
    METHOD_NOT_FOUND = -32601,
    INVALID_PARAMS = -32602,
    INTERNAL_ERROR = -32603,
    SERVER_NOT_INITIALIZED = -32002,
    REQUEST_FAILED = -32803,
};

}  // namespace dscc::lsp
