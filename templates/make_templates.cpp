// Writes the five template files of the disassembler file into the given
// directory. Their layout is described in the README and made by
// output/template_layout.h, which a compilation in memory uses too.
#include <cstdio>
#include <string>

#include "output/template_layout.h"

namespace {

struct Variant {
    const char* extension;
    int part_count;
    int byte_order;  // 1 little-endian, 0 big-endian
};

const Variant variants[] = {
    {"nop", 1, 0}, {"l2p", 2, 1}, {"b2p", 2, 0}, {"l4p", 4, 1}, {"b4p", 4, 0},
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 1;
    }
    for (const Variant& v : variants) {
        std::string path = std::string(argv[1]) + "/template." + v.extension;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) {
            std::fprintf(stderr, "%s: cannot create %s\n", argv[0], path.c_str());
            return 1;
        }
        std::string t = dscc::template_layout::template_bytes(v.part_count, v.byte_order);
        bool ok = std::fwrite(t.data(), 1, t.size(), f) == t.size();
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
