// A context whose image writers write into a temporary file, and readers
// for the bytes they wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "driver/context.h"

class ImageBench {
public:
    ImageBench() : ctx_(std::make_unique<Context>(out_, err_)) {
        ctx_->driver.input_name = "t.dsc";
        ctx_->output.output_file = std::tmpfile();
    }

    Context& ctx() { return *ctx_; }
    std::string console() const { return out_.str(); }

    // Everything written to the file so far.
    std::vector<uint8_t> bytes() {
        std::FILE* f = ctx_->output.output_file;
        std::fflush(f);
        long end = std::ftell(f);
        std::vector<uint8_t> data(static_cast<size_t>(end));
        std::rewind(f);
        size_t n = std::fread(data.data(), 1, data.size(), f);
        data.resize(n);
        std::fseek(f, end, SEEK_SET);
        return data;
    }

private:
    std::ostringstream out_, err_;
    std::unique_ptr<Context> ctx_;
};

inline unsigned word_at(const std::vector<uint8_t>& b, size_t at) {
    return at + 1 < b.size() ? (b[at] << 8u) | b[at + 1] : 0xDEADu;
}
inline uint32_t long_at(const std::vector<uint8_t>& b, size_t at) {
    return (static_cast<uint32_t>(word_at(b, at)) << 16) | word_at(b, at + 2);
}
