// libFuzzer target: the input bytes are what a client writes to dscc-lsp's
// standard input, served in process up to their end. Whatever they are,
// the server must answer in well-framed JSON and never crash; a sanitizer
// report, an exception or a malformed answer is a fault.
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "lsp/framing.h"
#include "lsp/server.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::ostringstream out;
    dscc::lsp::Server server(out);
    int code = server.run(in);
    if (code != 0 && code != 1) __builtin_trap();
    // Every answer is a frame whose body is a JSON-RPC object.
    std::istringstream answers(out.str());
    dscc::lsp::FrameReader reader(answers);
    for (dscc::lsp::Frame f = reader.next(); f.kind != dscc::lsp::Frame::end; f = reader.next()) {
        if (f.kind != dscc::lsp::Frame::message) __builtin_trap();
        nlohmann::json j = nlohmann::json::parse(f.body);
        if (!j.is_object() || j.value("jsonrpc", "") != "2.0") __builtin_trap();
    }
    return 0;
}
