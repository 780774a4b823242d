// Plain data of --lint: what the extra checks found, as data, so that a
// caller other than the console (a language server) can show the findings
// in a form of its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lint/lint_texts.h"

namespace dscc {

struct LintFinding {
    LintId id;
    int32_t line;      // of the declaration or the use the finding is about
    std::string text;  // the words, filled in
};

struct LintState {
    std::vector<LintFinding> findings;  // by line, once the checks have run
};

}  // namespace dscc
