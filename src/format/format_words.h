// The words of the FORMAT section, for a caller that offers them while a
// description is typed (an editor's completion): the tables the readers use.
#pragma once

#include <span>

#include "base/keyword_tables.h"

namespace dscc {

std::span<const KeywordEntry> format_entry_words();
std::span<const KeywordEntry> clock_attribute_words();
std::span<const KeywordEntry> qualifier_attribute_words();
std::span<const KeywordEntry> clock_edge_words();
std::span<const KeywordEntry> qualifier_level_words();
std::span<const KeywordEntry> label_attribute_words();
std::span<const KeywordEntry> label_radix_words();
std::span<const KeywordEntry> label_type_words();
std::span<const KeywordEntry> threshold_type_words();
std::span<const KeywordEntry> block_size_words();
std::span<const KeywordEntry> symbolic_display_words();
std::span<const KeywordEntry> symbol_view_size_words();

}  // namespace dscc
