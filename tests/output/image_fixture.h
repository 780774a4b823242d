// A context for the image writers, and readers for the bytes they wrote.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/context.h"
#include "output/image_writer.h"

using namespace dscc;

// Gives image writers a Context whose output and error streams are captured, and reads back what
// they wrote as big-endian values; a test fills ctx(), calls the writers, then takes bytes(),
// where index 0 is the first byte written.
class ImageBench {
public:
    ImageBench() : ctx_(std::make_unique<Context>(out_, err_)) {
        ctx_->driver.input_name = "t.dsc";
    }

    Context& ctx() { return *ctx_; }
    std::string console() const { return out_.str(); }

    // Everything written so far.
    std::vector<uint8_t> bytes() const {
        const std::string& b = ctx_->output.file_bytes;
        return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(file_length(ctx_->output)));
    }

private:
    // Declared before ctx_, which is built on these streams, so that they outlive it.
    std::ostringstream out_, err_;
    std::unique_ptr<Context> ctx_;
};

// A word that does not fit wholly inside b reads as 0xDEAD instead of indexing past the end.
inline unsigned word_at(const std::vector<uint8_t>& b, size_t at) {
    return at + 1 < b.size() ? (b[at] << 8u) | b[at + 1] : 0xDEADu;
}
inline uint32_t long_at(const std::vector<uint8_t>& b, size_t at) {
    return (static_cast<uint32_t>(word_at(b, at)) << 16) | word_at(b, at + 2);
}
