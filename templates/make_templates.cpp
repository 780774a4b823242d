// Writes the five template files of the disassembler file into the given
// directory. Their layout is described in the README; the compiler relies
// only on the two markers, the flag bytes, the logo field and the run
// ending in two zero bytes behind it.
#include <cstdio>
#include <string>

namespace {

struct Variant {
    const char* extension;
    int part_count;
    int byte_order;  // 1 little-endian, 0 big-endian
};

const Variant variants[] = {
    {"nop", 1, 0}, {"l2p", 2, 1}, {"b2p", 2, 0}, {"l4p", 4, 1}, {"b4p", 4, 0},
};

constexpr size_t LOGO_MARKER_AT = 16;
constexpr size_t LOGO_BASE = LOGO_MARKER_AT + 8;
constexpr size_t LOGO_FIELD_AT = LOGO_BASE + 39;
constexpr size_t LOGO_FIELD_SIZE = 38;
constexpr size_t RUN_AT = LOGO_FIELD_AT + LOGO_FIELD_SIZE;
constexpr size_t IMAGE_MARKER_AT = 112;

std::string build(const Variant& v) {
    std::string t(IMAGE_MARKER_AT + 10, '\0');
    t.replace(0, 8, "DSCCTPL1");
    t[8] = static_cast<char>(v.part_count);
    t[9] = static_cast<char>(v.byte_order);
    t.replace(LOGO_MARKER_AT, 7, "<%SID%>");
    // The run behind the logo field: a name, then the two zero bytes that end it.
    const std::string run = std::string("dscc") + '\0' + '\0';
    t.replace(RUN_AT, run.size(), run);
    t.replace(IMAGE_MARKER_AT, 8, "%<CTID>%");
    return t;  // the image follows the marker's two trailing bytes
}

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
        std::string t = build(v);
        bool ok = std::fwrite(t.data(), 1, t.size(), f) == t.size();
        ok = std::fclose(f) == 0 && ok;
        if (!ok) {
            std::fprintf(stderr, "%s: cannot write %s\n", argv[0], path.c_str());
            return 1;
        }
    }
    return 0;
}
