// What a structurally sound image can still get wrong: table calls past a
// table's last line or to a table without a body, and lookup or index
// table bodies that disassembly never reaches.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "disdump/dump.h"

namespace disdump {

struct Finding {
    enum Kind { CALL_PAST_END, CALL_WITHOUT_BODY, UNREACHED_TABLE };
    Kind kind = CALL_PAST_END;
    uint32_t offset = 0;  // the call's command byte, or the unreached body
    std::string text;     // what is wrong
};

// The findings of a wholly decoded image, in image order.
std::vector<Finding> check_image(const Dump& d);

// "call_past_end", "call_without_body", "unreached_table".
const char* finding_kind_name(Finding::Kind kind);

}  // namespace disdump
