// Writes the benchmark's description files:
//   generate capacity FILE [PCT]  every declaration table full and the
//                                 compiled tables grown as far as the image
//                                 size allows, without any message; with
//                                 PCT, the compiled tables filled only to
//                                 that percentage of it (for scaling runs);
//   generate large FILE [MB]      a description of about MB megabytes
//                                 (default 50), error-free: mostly comment
//                                 and text lines around a full set of tables.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string num(long v) { return std::to_string(v); }

// Parameters of the table sections; the FORMAT, DEF and EQU sections are
// always full.
struct Shape {
    int lookup_lines;    // spread over the 64 lookup tables
    int pattern_lines;   // of them, lines with a pattern condition instead of a relation
    int index_lines;     // spread over the 64 index tables
    int print_strings;   // distinct texts, shared out over the lookup lines
    int blocks;          // distinct blocks of operations
    int symbols;         // on the 16-bit label
    int usage_lines;     // index lines whose local variable has its own bits
};

// FORMAT: 4 clocks and 4 qualifier slots, 32 labels (16 required),
// 15 clock sequences, every simple entry; DEF: 32 variables, 129 defines;
// EQU: 64 lookup, 64 index and the value table, 64 label identifiers.
std::string declarations(const Shape& s) {
    std::ostringstream o;
    o << "%%DEF\n";
    for (int i = 0; i < 31; ++i) o << (i % 3 == 0 ? "int" : i % 3 == 1 ? "unsigned char" : "long") << " g" << i << ";\n";
    o << "static char sc;\n";
    for (int i = 0; i < 129; ++i) o << "#define K" << i << " " << i << "\n";
    o << "%%EQU\n";
    for (int i = 0; i < 64; ++i) o << "LT: lt" << i << "\n";
    for (int i = 0; i < 64; ++i) o << "IT: it" << i << "\n";
    o << "VT: vt\n";
    // 64 label identifiers: the 32 labels and 32 aliases of ADDR.
    for (int i = 0; i < 32; i += 8) {
        o << "ADDR:";
        for (int j = i; j < i + 8; ++j) o << (j > i ? ", " : " ") << "A" << j;
        o << "\n";
    }
    o << "%%FORMAT\n"
         "HEAD: \"Capacity benchmark\" 40\n"
         "LOGO: \"bench\"\n"
         "TAB: 8, 16, 24, 32 8\n"
         "PODS: threshold = { {ttl, ttl}, {ttl, ttl}, {ttl, ttl}, {ttl, ttl}, {ttl, ttl}, {ttl, ttl} }\n"
         "BLOCKSIZE: 64\n"
         "SYMBOLIC: yes\n";
    o << "CLOCK: C1 = { name = \"C1\", channel = 95, edge = rising";
    // The four qualifier slots: one qualifier here, an empty slot for each
    // of the other clocks.
    o << ",\n    qualifier = { channels = {94, 93, 92}, levels = {high, low, high}, delays = {1, 0, -1} }";
    o << " }\n";
    for (int c = 2; c <= 4; ++c)
        o << "CLOCK: C" << c << " = { name = \"C" << c << "\", channel = " << 91 - c << ", edge = rising }\n";
    o << "LABEL: ADDR = { name = \"ADDR\", channels = {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},\n"
         "    radix = hex";
    for (int i = 0; i < s.symbols; ++i) o << ",\n    symbol = { \"S" << i << "\", " << i * 7 + 1 << " }";
    o << " }\n";
    o << "LABEL: DATA = { name = \"DATA\", channels = {31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16} }\n";
    o << "LABEL: W = { name = \"W\", channels = {";
    for (int c = 63; c >= 32; --c) o << c << (c > 32 ? ", " : "");
    o << "} }\n";
    for (int l = 3; l < 32; ++l)
        o << "LABEL: L" << l << " = { name = \"L" << l << "\", channels = {" << 64 + l % 20 << "}"
          << (l >= 16 ? ", required = no" : "") << " }\n";
    for (int q = 1; q <= 15; ++q)
        o << "CLOCKSEQ: Q" << q << " = { C" << 1 + q % 4 << (q > 4 && q % 4 != 0 ? ", C1" : "") << " }\n";
    return o.str();
}

// The START table and the 64 lookup, 64 index tables and the value table.
std::string tables(const Shape& s, const std::string& between_lines = "") {
    std::ostringstream o;
    o << "%%START\n(Q1, ADDR = 0x....) ! lt0 !\n";
    int lookup_per_table = s.lookup_lines / 64, index_per_table = s.index_lines / 64;
    int line = 0, text = 0, block = 0;
    for (int t = 0; t < 64; ++t) {
        o << "%%lt" << t << "\n";
        int lines = lookup_per_table + (t < s.lookup_lines % 64 ? 1 : 0);
        for (int i = 0; i < lines; ++i, ++line) {
            o << between_lines;
            if (line < s.pattern_lines) {
                char pattern[16];
                std::snprintf(pattern, sizeof pattern, "0x%04X", line);
                o << "(Q" << 1 + line % 15 << ", DATA = " << pattern << ") ";
            } else {
                o << "(ADDR > " << line << ") ";
            }
            o << "! ";
            if (text < s.print_strings) o << "\"t" << text++ << " %2x\" ";
            if (block < s.blocks) o << "{g0 = g0 + " << block++ << "} ";
            o << (i % 3 == 0 ? "it" + num(t) + "[3] NEXT" : i % 3 == 1 ? "vt[3] PREV" : "NEXT") << " !\n";
        }
    }
    int usage = 0;
    for (int t = 0; t < 64; ++t) {
        o << "%%it" << t << "\n";
        int lines = index_per_table + (t < s.index_lines % 64 ? 1 : 0);
        for (int i = 0; i < lines; ++i) {
            o << between_lines;
            // One local variable of W; its bits are its own for the first
            // usage_lines lines, shared after them.
            int first = 0, last = 7;
            if (usage < s.usage_lines) {
                first = usage % 32;
                last = first + usage / 32;
                if (last > 31) last = 31;
                ++usage;
            }
            o << "(W = 0b" << std::string(static_cast<size_t>(first), '.') << "["
              << std::string(static_cast<size_t>(last - first + 1), '.') << "]"
              << std::string(static_cast<size_t>(31 - last), '.') << ") ! NEXT MR \"%2x\" !\n";
        }
    }
    o << "%%vt\n";
    for (int i = 0; i < 63; ++i) o << between_lines << "! \"r" << i % 8 << "\" !\n";
    return o.str();
}

// A shape that fills about 99 % of the table space (checked by the benchmark
// script, which refuses an input that does not compile cleanly).
const Shape capacity_shape = {710, 150, 390, 200, 150, 100, 100};

// A smaller shape for the large file, which is mostly comments and text.
const Shape large_shape = {256, 64, 256, 64, 64, 32, 64};

void write(const std::string& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    if (!f) {
        std::cerr << "generate: cannot write " << path << "\n";
        std::exit(1);
    }
}

std::string comment_block(int lines) {
    std::string s = "/*\n";
    for (int i = 0; i < lines; ++i)
        s += " * a comment line of the kind that explains the table around it, line " + num(i) + "\n";
    return s + " */\n";
}

void write_large(const std::string& path, long megabytes) {
    const long target = megabytes * 1000 * 1000;
    std::ofstream f(path, std::ios::binary);
    // A third as text lines before the first header, which are read and
    // passed over; the rest as comment blocks in the sections and between
    // table lines.
    const std::string text_line = "free text before the first section header, read and passed over by the compiler\n";
    long written = 0;
    while (written < target / 3) {
        f << text_line;
        written += static_cast<long>(text_line.size());
    }
    std::string decl = declarations(large_shape);
    std::string block = comment_block(40);
    long table_lines = large_shape.lookup_lines + large_shape.index_lines + 63;
    long per_line = (target - written - static_cast<long>(decl.size())) / (table_lines + 1);
    // A comment block of about per_line bytes in front of every table line.
    std::string between = comment_block(static_cast<int>(per_line / 80));
    f << block << decl << tables(large_shape, between);
    if (!f) {
        std::cerr << "generate: cannot write " << path << "\n";
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "capacity") {
        Shape shape = capacity_shape;
        if (args.size() > 2) {
            long percent = std::atol(args[2].c_str());
            if (percent < 1 || percent > 100) {
                std::cerr << "generate: the percentage is 1 to 100\n";
                return 2;
            }
            auto part = [percent](int n) { return static_cast<int>((n * percent + 99) / 100); };
            shape = {part(shape.lookup_lines), part(shape.pattern_lines), part(shape.index_lines),
                     part(shape.print_strings), part(shape.blocks), shape.symbols, part(shape.usage_lines)};
        }
        write(args[1], "/* Every table filled as far as the image allows. */\n" + declarations(shape) + tables(shape));
        return 0;
    }
    if (args.size() >= 2 && args[0] == "large") {
        write_large(args[1], args.size() > 2 ? std::atol(args[2].c_str()) : 50);
        return 0;
    }
    std::cerr << "usage: generate capacity FILE [PERCENT] | generate large FILE [MB]\n";
    return 2;
}
