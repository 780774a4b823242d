// The image sections of the acquisition format.
#pragma once

#include "base/context.h"

namespace dscc {

constexpr int FORMAT_RECORD_SIZE = 5560;

void write_format_record(Context& ctx);
void write_symbol_names(Context& ctx);
void write_symbol_tables(Context& ctx);
void write_label_directory(Context& ctx);
void write_parts_block(Context& ctx);
void write_tab_positions(Context& ctx);
void write_clock_sequences(Context& ctx);

}  // namespace dscc
