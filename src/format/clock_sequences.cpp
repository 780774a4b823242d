#include "format/clock_sequences.h"

// Stand-in until CLOCKSEQ entries are compiled.
void parse_clock_sequence(Context&) {}
