// Times dscc-lsp as an editor sees it: opens a description, then changes
// it again and again (one character in, one character out, as typing does)
// and takes the time from writing each didChange to reading the
// publishDiagnostics of that version. Prints the median and the slowest
// in milliseconds.
//   lsp_latency SERVER FILE [CHANGES]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lsp/lsp_pipe_client.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SERVER FILE [CHANGES]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int changes = argc > 3 ? std::atoi(argv[3]) : 50;
    lsp_test::PipeClient server(argv[1]);
    server.start();
    const std::string uri = "file:///bench.dsc";
    server.open(uri, text);
    if (!server.notification("textDocument/publishDiagnostics", 120000)) return 1;

    std::vector<double> ms;
    for (int version = 2; version < changes + 2; ++version) {
        // A blank typed at the start of the first line, and taken out again.
        bool insert = version % 2 == 0;
        lsp_test::json range = {{"start", {{"line", 0}, {"character", 0}}},
                                {"end", {{"line", 0}, {"character", insert ? 0 : 1}}}};
        auto start = std::chrono::steady_clock::now();
        server.notify("textDocument/didChange",
                      {{"textDocument", {{"uri", uri}, {"version", version}}},
                       {"contentChanges", {{{"range", range}, {"text", insert ? " " : ""}}}}});
        for (;;) {
            std::optional<lsp_test::json> m = server.notification("textDocument/publishDiagnostics", 120000);
            if (!m) return 1;
            if ((*m)["params"]["version"] == version) break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    server.request(1, "shutdown", nullptr);
    server.response(1);
    server.notify("exit", nullptr);
    std::sort(ms.begin(), ms.end());
    std::printf("%.3f %.3f\n", ms[ms.size() / 2], ms.back());
    return 0;
}
