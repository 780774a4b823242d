#include "format/symbols.h"

// Stand-ins until label symbols are compiled.
void parse_symbol(Context&, const LabelEntry&) {}
void parse_symbol_viewsize(Context&, const LabelEntry&) {}
void recheck_symbol_values(Context&, const LabelEntry&) {}
