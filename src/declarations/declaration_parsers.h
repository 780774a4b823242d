// The DEF and EQU sections.
#pragma once

#include "driver/context.h"

int parse_def_section(Context& ctx);
int parse_equ_section(Context& ctx);
void check_label_definitions(Context& ctx);
