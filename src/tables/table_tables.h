// Plain data of the table sections: table lines, conditions, chains.
#pragma once

#include <cstdint>

struct TableState {
    // Table lines of the current table still waiting for a command chain.
    int pending_lines = 0;
    // Local variables defined so far in the file.
    int local_definition_count = 0;
};
