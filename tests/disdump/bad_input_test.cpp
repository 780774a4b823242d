// Malformed disassembler files: each kind shows what was decoded before the
// fault, then ends with a message naming the offset and exit code 1; no
// truncation or corrupted byte crashes or hangs.
#include <functional>

#include "disdump_fixture.h"

using namespace disdump_test;
using namespace test_support;

namespace {

// Small, but with every section a corruption below needs: a qualifier, a
// symbol, a START pattern, a relational condition, a chain with a print
// string, a GOTO and a block, local variables, an index and a value table.
const char* const BASE_DESCRIPTION = R"(%%DEF
int COUNT;
%%EQU
LT: main
IT: idx
VT: val
%%FORMAT
CLOCK: C1 = { name = "CLK", channel = 95, edge = rising, qualifier = { channels = {90}, levels = {high} } }
LABEL: DATA = { name = "DATA", channels = {7, 6, 5, 4, 3, 2, 1, 0}, symbol = { "ZERO", 0x00 } }
CLOCKSEQ: S1 = { C1 }
%%START
(S1) ! main !
%%main
(COUNT > 5) ! NEXT !
(DATA = 0x[..]) ! "A" GOTO[3] {COUNT = COUNT + 1} idx[$1] !
%%idx
! NEXT !
%%val
! "v" !
)";

// The tests work on copies of compiled->file, so damage done for one case does not carry over into
// the next.
class BadInput : public CompiledOnce<BadInput> {
public:
    static inline const char* const description = BASE_DESCRIPTION;

protected:
    void SetUp() override {
        CompiledOnce::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so this stops before
        // compiled is used. The decode after it proves that the undamaged file is sound, without
        // which the cases below would show nothing.
        if (HasFatalFailure()) return;
        ASSERT_NO_THROW(disdump::decode_file(compiled->file));
    }
};

// Image offsets of the base image, read by its layout.
unsigned size_of(const Bytes& f) { return image_word(f, 0) + 1; }
unsigned line_of_main(const Bytes& f, unsigned line) { return image_word(f, image_word(f, 2)) + 8 * (line - 1); }
// Word 18 is the offset of the command chains, and START's chain is the first of them, so no line
// has to be looked up.
unsigned start_chain(const Bytes& f) { return image_word(f, 18); }
unsigned second_chain(const Bytes& f) { return image_word(f, line_of_main(f, 2) + 2); }  // "A" GOTO[3] {...} idx[$1]

void fill(Bytes& f, unsigned from, uint8_t value) {
    // Overwrites the image up to its end. The size is read again on each pass from the image's
    // first word, so from must lie behind that word.
    for (size_t at = image_start(f) + from; at < image_start(f) + size_of(f); ++at) f[at] = value;
}

void put_image_long(Bytes& f, unsigned offset, uint32_t value) {
    // A long is stored with its high word first: 0x00012000 becomes 0x0001 and then 0x2000.
    put_image_word(f, offset, value >> 16);
    put_image_word(f, offset + 2, value & 0xFFFF);
}

// What the message must say, and how the view printed before it ends.
struct Expected {
    // Searched for anywhere in the error output, so a case may give just the part of the message
    // that matters to it.
    std::string message;
    // Compared with the end of the last line printed, which shows how far decoding got.
    std::string last_line_end;
};

// The expected text is built by corrupt itself, since its offsets depend on the compiled file. A
// case has to read an offset before it overwrites the word that holds it.
struct BadCase {
    const char* name;
    const char* section;  // the JSON member of the section the fault lies in
    // Corrupts the file and returns what must be printed.
    std::function<Expected(Bytes&)> corrupt;
};

// The last lines shown when decoding stops at the same place.
const std::string LOGO_LINE = "  logo text at file offset 63: \"\"";
// The last line of the clock sequences, printed just before the start section; a fault in START's
// first chain or pattern leaves this as the end of the view.
const std::string SEQUENCE_LINE = "  seq 1               {CLK}  (0x0001 0xFFFF 0xFFFF 0xFFFF 0xFFFF)";
const std::string PARTS_END_LINE = "  reserved            0";

const BadCase bad_cases[] = {
    {"empty file", "file",
     [](Bytes& f) -> Expected {
         f.clear();
         return {std::string("not a disassembler file: no \"<%SID%>\" marker"), ", 0 bytes"};
     }},
    {"plain text", "file",
     [](Bytes& f) -> Expected {
         // The two lines have 9 and 10 characters, newlines included, which makes the 19 bytes
         // shown.
         std::string text = "%%FORMAT\nCLOCK: C1\n";
         f.assign(text.begin(), text.end());
         return {std::string("not a disassembler file: no \"<%SID%>\" marker"), ", 19 bytes"};
     }},
    {"cut inside the logo field", "file",
     [](Bytes& f) -> Expected {
         size_t field = std::string(f.begin(), f.end()).find("<%SID%>") + 8 + 39;
         // Ten bytes of the field are kept. With the logo text at file offset 63, as LOGO_LINE has
         // it, the file is cut to 73 bytes, and the message names both numbers.
         f.resize(field + 10);
         return {"truncated: the logo field at file offset " + std::to_string(field) +
                     " runs past the end of the file (" + std::to_string(field + 10) + " bytes)",
                 ", " + std::to_string(field + 10) + " bytes"};
     }},
    {"logo text without ending zero", "file",
     [](Bytes& f) -> Expected {
         size_t field = std::string(f.begin(), f.end()).find("<%SID%>") + 8 + 39;
         // Leaves no zero byte in the field. The search for the end of the text must stop at the
         // field's end and not run on into the bytes behind it.
         for (size_t i = 0; i < 38; ++i) f[field + i] = 'x';
         return {"file offset " + std::to_string(field) + ": the logo text has no ending zero byte within its field",
                 ", " + std::to_string(f.size()) + " bytes"};
     }},
    {"cut inside the image marker", "file",
     [](Bytes& f) -> Expected {
         // The cut falls inside the marker that stands right before the image, so the marker is
         // not found, while the logo ahead of it is still shown.
         f.resize(image_start(f) - 6);
         return {std::string("not a disassembler file: no \"%<CTID>%\" marker"), LOGO_LINE};
     }},
    {"cut before the size word", "file",
     [](Bytes& f) -> Expected {
         size_t start = image_start(f);
         // Keeps one byte of the image, half of its size word. The start is read first because the
         // marker's position has to be known before the cut.
         f.resize(start + 1);
         return {"truncated: the image at file offset " + std::to_string(start) + " lacks its size word", LOGO_LINE};
     }},
    {"cut inside the image", "file",
     [](Bytes& f) -> Expected {
         size_t start = image_start(f);
         std::string size = std::to_string(size_of(f));
         // 3000 bytes keep the size word readable but are fewer than the 5668 of header and format
         // record, so the shortage shows from the size alone.
         f.resize(start + 3000);
         return {"truncated: the image at file offset " + std::to_string(start) + " holds " + size +
                     " bytes, but the file ends 3000 bytes into it",
                 LOGO_LINE};
     }},
    {"cut one byte short", "file",
     [](Bytes& f) -> Expected {
         unsigned size = size_of(f);
         // The image reaches to the end of the file, so dropping a single byte already leaves it
         // one short.
         f.pop_back();
         return {" holds " + std::to_string(size) + " bytes, but the file ends " + std::to_string(size - 1) +
                     " bytes into it",
                 LOGO_LINE};
     }},
    {"image size below the format record", "file",
     [](Bytes& f) -> Expected {
         // The size word holds the size less one, so 99 means 100 bytes. The minimum of 5668 is
         // 0x1624, where the table space begins.
         put_image_word(f, 0, 99);
         return {place(f, 0) + ": image size 100 is smaller than its header and format record (5668 bytes)", LOGO_LINE};
     }},
    {"lookup directory offset behind the image", "lookup_tables",
     [](Bytes& f) -> Expected {
         put_image_word(f, 2, 0xFFF0);
         // START is printed ahead of the lookup tables, so its line, with main shown as LT0, is
         // the last one before the fault.
         return {place(f, 2) + ": lookup directory offset 0xFFF0 points outside the table space (0x1624 to " +
                     hex4(size_of(f) - 1) + ")",
                 ": ! LT0 !"};
     }},
    {"clock sequences offset into the header", "clock_sequences",
     [](Bytes& f) -> Expected {
         // 0x0010 lies in the header, below the table space that starts at 0x1624, so the lower
         // bound is tested here and not the upper one as above.
         put_image_word(f, 14, 0x0010);
         return {place(f, 14) + ": clock sequences offset 0x0010 points outside the table space",
                 "clock sequences"};
     }},
    {"command chains offset 0", "start",
     [](Bytes& f) -> Expected {
         put_image_word(f, 18, 0);
         return {place(f, 18) + ": command chain offset 0x0000 points outside the table space", SEQUENCE_LINE};
     }},
    {"label count above the label slots", "settings",
     [](Bytes& f) -> Expected {
         // The count is a single byte at offset 115, or 0x0073. It is printed before it is
         // checked, so the view ends with the bad value itself.
         f[image_start(f) + 115] = 33;
         return {place(f, 115) + ": label count 33 exceeds the 32 label slots", "  0x0073  label count         33"};
     }},
    {"qualifier channel count above 96", "qualifiers",
     [](Bytes& f) -> Expected {
         // Qualifier 0 starts at offset 276 and its channel count is the second word, hence 278 in
         // the message.
         put_image_word(f, 276 + 2, 97);
         return {place(f, 278) + ": channel count 97 of qualifier 0 exceeds 96", "qualifiers"};
     }},
    {"symbol table offset that is no 16-bit offset", "symbol_tables",
     [](Bytes& f) -> Expected {
         unsigned directory = image_word(f, image_word(f, 98) + 4);
         // Directory entries are longs, though offsets have 16 bits. A high word other than 0
         // makes the entry too large and must be refused, not cut down to 0x2000.
         put_image_long(f, directory, 0x00012000);
         return {place(f, directory) + ": symbol table 0x00012000 is not a 16-bit offset", PARTS_END_LINE};
     }},
    {"symbol name behind the image", "symbol_tables",
     [](Bytes& f) -> Expected {
         unsigned directory = image_word(f, image_word(f, 98) + 4);
         // Reads the low half of the first directory entry, the high half being 0 in a sound file.
         // The name offset to be damaged is the long at byte 18 of the table found this way.
         unsigned table = image_word(f, directory + 2);
         put_image_long(f, table + 18, 0x7FFF);
         return {place(f, table + 18) + ": symbol name offset 0x7FFF points outside the table space", PARTS_END_LINE};
     }},
    {"unknown command byte", "start",
     [](Bytes& f) -> Expected {
         unsigned chain = start_chain(f);
         // The damaged byte is the first of the chain, so nothing of START is shown and the two
         // offsets in the message are equal.
         f[image_start(f) + chain] = 0x2F;
         return {place(f, chain) + ": unknown command byte 0x2F in the command chain at " + hex4(chain), SEQUENCE_LINE};
     }},
    {"chain without end", "start",
     [](Bytes& f) -> Expected {
         unsigned chain = start_chain(f);
         fill(f, chain, 61);  // NEXT up to the image's end
         // With no zero byte left, each byte is a valid command and the walk is stopped by the
         // image's end alone. The message names the chain's start, not the place where the image
         // ran out.
         return {place(f, chain) + ": command chain has no ending zero byte before the image ends", SEQUENCE_LINE};
     }},
    {"print string without end", "start",
     [](Bytes& f) -> Expected {
         unsigned chain = start_chain(f);
         fill(f, chain, 'x');
         // Byte 63 opens a print string whose text then runs to the image's end. It is set after
         // the fill, which would otherwise overwrite it.
         f[image_start(f) + chain] = 63;
         return {place(f, chain) + ": command chain has no ending zero byte before the image ends", SEQUENCE_LINE};
     }},
    {"unknown item nibble in a relational condition", "lookup_tables",
     [](Bytes& f) -> Expected {
         unsigned relation = image_word(f, line_of_main(f, 1) + 4);
         // The high nibble of an item byte is its type and decides its length, so 0x9C has type 9.
         // With no length for that type the decoder cannot find the next item and has to stop.
         f[image_start(f) + relation] = 0x9C;
         return {place(f, relation) + ": item byte 0x9C has no known length (type 9) in the relational condition",
                 ", decoding stopped in line 1 at " + hex4(line_of_main(f, 1))};
     }},
    {"unknown item nibble in a block", "lookup_tables",
     [](Bytes& f) -> Expected {
         unsigned chain = second_chain(f);  // 63 'A' 0, 46 0x10 3, 62 items...
         // Makes sure that byte 6 opens the block: three bytes of print string and three of call
         // come before it. If the chain were laid out otherwise, the next line would damage some
         // other command.
         EXPECT_EQ(f[image_start(f) + chain + 6], 62);
         f[image_start(f) + chain + 7] = 0xA1;
         return {place(f, chain + 7) + ": item byte 0xA1 has no known length (type 10) in the block of operations",
                 ": ! NEXT !"};
     }},
    {"unknown call operand type", "lookup_tables",
     [](Bytes& f) -> Expected {
         unsigned chain = second_chain(f);
         EXPECT_EQ(f[image_start(f) + chain + 3], 46);
         f[image_start(f) + chain + 4] = 0x20;
         return {place(f, chain + 4) + ": unknown call operand type 0x20", ": ! NEXT !"};
     }},
    {"pattern record behind the image", "start",
     [](Bytes& f) -> Expected {
         unsigned run = image_word(f, 96);
         // Replaces the first entry of START's pattern run by a record number far too large. The
         // expected text stops before the offset computed from that number.
         put_image_word(f, run, 0x7FFF);
         return {place(f, run) + ": pattern record 32767 at ", SEQUENCE_LINE};
     }},
    {"local variable record behind the image", "lookup_tables",
     [](Bytes& f) -> Expected {
         unsigned locals = image_word(f, line_of_main(f, 2));
         // The first word of a lookup line leads to its list of local variable records; the list's
         // first entry gets a number beyond the image.
         put_image_word(f, locals, 0x7FFF);
         return {place(f, locals) + ": local variable record 32767 at ", ": ! NEXT !"};
     }},
    {"lookup line without chain", "lookup_tables",
     [](Bytes& f) -> Expected {
         unsigned line = line_of_main(f, 1);
         // A 0 in a line's chain word gets a message of its own, unlike the 0 in word 18 above,
         // which counts as an offset outside the table space.
         put_image_word(f, line + 2, 0);
         return {place(f, line + 2) + ": lookup table line without a command chain",
                 ", decoding stopped in line 1 at " + hex4(line_of_main(f, 1))};
     }},
    {"lookup directory without end", "lookup_tables",
     [](Bytes& f) -> Expected {
         unsigned directory = image_word(f, 2);
         // A zero entry stands for a table declared but not defined, so the decoder accepts the
         // zeros one by one. The image ends before 64 of them are read, so this message comes and
         // not the one for the entry limit.
         fill(f, directory, 0);
         return {place(f, directory) + ": lookup directory has no ending 0xFFFF word before the image ends",
                 ", declared but not defined"};
     }},
    // dscc writes at most 64 tables of a kind, each with a body of its own:
    // a directory beyond that, or bodies that meet, are damage (and would
    // otherwise decode one body once for each entry naming it).
    {"lookup directory of more than 64 entries", "lookup_tables",
     [](Bytes& f) -> Expected {
         std::vector<unsigned> entries(65, 0);
         entries[0] = image_word(f, image_word(f, 2));
         entries.push_back(0xFFFF);
         unsigned directory = append_image_words(f, entries);
         put_image_word(f, 2, directory);
         // The end word is due at the latest behind 64 entries of two bytes, at directory + 128. A
         // zero entry stands there instead, although a proper 0xFFFF follows right after it.
         return {place(f, directory + 128) +
                     ": lookup directory has no ending 0xFFFF word behind its 64 entries; dscc writes at most 64 "
                     "lookup tables",
                 ", declared but not defined"};
     }},
    {"two lookup directory entries naming one body", "lookup_tables",
     [](Bytes& f) -> Expected {
         unsigned body = image_word(f, image_word(f, 2));
         // Both entries lead to main's body. Table 0 decodes in full, and table 1 is stopped at
         // its first line, before the shared body is decoded a second time.
         put_image_word(f, 2, append_image_words(f, {body, body, 0xFFFF}));
         return {place(f, body) +
                     ": the body of lookup table 1 runs into the body of lookup table 0; dscc gives each table a "
                     "body of its own",
                 ", decoding stopped in line 1 at " + hex4(body)};
     }},
    {"value table line running into an index table body", "value_table",
     [](Bytes& f) -> Expected {
         unsigned body = image_word(f, image_word(f, 4));
         // Puts the value table two bytes ahead of idx's body. A line's chain offset is the word
         // at 2, so even the first line would take its chain word from the other table.
         put_image_word(f, 6, body - 2);
         return {place(f, body - 2) + ": the body of the value table runs into the body of index table 0 at " +
                     hex4(body) + "; dscc gives each table a body of its own",
                 ", decoding stopped in line 1 at " + hex4(body - 2)};
     }},
    {"index directory with one end word", "index_tables",
     [](Bytes& f) -> Expected {
         unsigned directory = image_word(f, 4);
         EXPECT_EQ(image_word(f, directory + 4), 0xFFFFu);
         // The directory holds idx's entry and then two 0xFFFF words. The second is overwritten,
         // and since the first still ends the list, idx is decoded before the fault is reported.
         put_image_word(f, directory + 4, 0);
         return {place(f, directory + 4) + ": index directory does not end with two 0xFFFF words", ": ! NEXT !"};
     }},
};

bool ends_with(const std::string& s, const std::string& end) {
    // The size is compared first because the subtraction is unsigned: for a shorter s it would
    // wrap around to a huge position.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

TEST_F(BadInput, EachKindShowsWhatWasDecodedNamesItsOffsetAndExitsWith1) {
    for (const BadCase& c : bad_cases) {
        SCOPED_TRACE(c.name);
        Bytes f = compiled->file;
        Expected expected = c.corrupt(f);
        TempDir dir;
        std::string path = dir.file("bad.dis");
        write_file(path, std::string(f.begin(), f.end()));
        CliResult r = run_cli({path});
        EXPECT_EQ(r.code, 1);
        // rfind with position 0 can match at the very start only, so this tests a prefix without
        // searching the whole text.
        EXPECT_EQ(r.err.rfind("disdump: " + path + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(expected.message), std::string::npos)
            << "expected: " << expected.message << "\ngot: " << r.err;
        // The view begins as for a sound file and ends where decoding stopped.
        std::vector<std::string> lines = lines_of(r.out);
        // Guards the front() and back() calls below. Being an ASSERT it also ends the loop, so the
        // remaining cases are not run after such a failure.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().rfind("file " + path + ", ", 0), 0u) << r.out;
        EXPECT_TRUE(ends_with(lines.back(), expected.last_line_end))
            << "expected the last line to end with: " << expected.last_line_end << "\ngot:\n"
            << r.out;

        // --check has no findings to give for it, and names the fault alike.
        CliResult checked = run_cli({"--check", path});
        EXPECT_EQ(checked.code, 1);
        EXPECT_EQ(checked.err, r.err);

        CliResult as_json_run = run_cli({"--json", path});
        EXPECT_EQ(as_json_run.code, 1);
        EXPECT_EQ(as_json_run.err, r.err);
        json j;
        ASSERT_NO_THROW(j = json::parse(as_json_run.out)) << as_json_run.out;
        EXPECT_EQ(j["file"]["name"], path);
        const json& e = j["error"];
        ASSERT_TRUE(e.is_object()) << as_json_run.out;
        // The JSON message is the error line without the program name, the path and the newline,
        // so the two outputs cannot drift apart.
        EXPECT_EQ("disdump: " + path + ": " + e["message"].get<std::string>() + "\n", r.err);
        EXPECT_EQ(e["section"], c.section);
        // The offsets are the ones the message names.
        const std::string message = e["message"];
        if (!e["image_offset"].is_null()) {
            unsigned at = e["image_offset"];
            EXPECT_EQ(message.rfind(place(f, at) + ": ", 0), 0u) << message;
            // A fault inside the image carries both offsets, and they differ by the image's start.
            // A fault in the wrapping file has a null image offset, and a missing marker has
            // neither.
            EXPECT_EQ(e["file_offset"], image_start(f) + at);
        } else if (!e["file_offset"].is_null()) {
            size_t at = e["file_offset"];
            EXPECT_NE(message.find("file offset " + std::to_string(at)), std::string::npos) << message;
        } else {
            EXPECT_EQ(message.rfind("not a disassembler file: no ", 0), 0u) << message;
        }
    }
}

// A fault inside a table leaves everything before it as the sound file
// shows it: the same lines and members, the table cut short at its line.
TEST_F(BadInput, ViewUpToAFaultIsTheSoundViewUpToIt) {
    struct Cut {
        const char* name;
        unsigned (*line)(const Bytes&);  // the line whose chain offset is broken
        const char* heading;             // the text line that heads its table
        size_t lines_before;             // lines of that table decoded before it
    };
    const Cut cuts[] = {
        {"second line of the first lookup table", [](const Bytes& f) { return line_of_main(f, 2); }, "lookup table 0 ",
         1},
        {"first line of the value table", [](const Bytes& f) { return image_word(f, 6); }, "value table (VT) ", 0},
    };
    const std::vector<std::string> sound = lines_of(as_text(compiled->file, "bad.dis"));
    const json sound_json = as_json(compiled->file, "bad.dis");
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.name);
        Bytes f = compiled->file;
        unsigned line = c.line(f);
        // 0x0010 points into the header, so decoding fails exactly at this line's chain, with all
        // the lines before it untouched.
        put_image_word(f, line + 2, 0x0010);
        disdump::Decoded r = disdump::decode_partial(f);
        ASSERT_TRUE(r.error.has_value());
        EXPECT_EQ(std::string(r.error->what()),
                  place(f, line + 2) + ": command chain offset 0x0010 points outside the table space (0x1624 to " +
                      hex4(size_of(f) - 1) + ")");

        std::vector<std::string> expected;
        size_t at = 0;
        while (at < sound.size() && sound[at].rfind(c.heading, 0) != 0) expected.push_back(sound[at++]);
        // Without this check a heading that was not found would make sound[at] read past the end.
        ASSERT_LT(at, sound.size());
        const std::string& heading = sound[at];
        // Keeps the heading up to its last comma and blank and puts the stopping place where the
        // sound view has something else. The faulty line itself is not shown, so the copy below
        // ends ahead of it.
        expected.push_back(heading.substr(0, heading.rfind(", ") + 2) + "decoding stopped in line " +
                           std::to_string(c.lines_before + 1) + " at " + hex4(line));
        const std::string cut_line = "  line " + std::to_string(c.lines_before + 1) + " at " + hex4(line);
        for (++at; at < sound.size() && sound[at] != cut_line; ++at) expected.push_back(sound[at]);
        std::ostringstream text;
        disdump::print_text(r.dump, "bad.dis", text);
        EXPECT_EQ(lines_of(text.str()), expected) << text.str();

        // The error is left out on purpose: with it the document would have an error member that
        // the sound one lacks.
        json partial = json_of({r.dump, std::nullopt}, "bad.dis");
        json want = sound_json;
        // The value table is decoded last, so a fault in its first line just empties its lines. A
        // fault in a lookup table also removes the index and value tables, which were not reached.
        if (c.lines_before == 0) {
            want["value_table"]["lines"] = json::array();
        } else {
            json table = want["lookup_tables"][0];
            // A reference into table, so the lines must be erased before table is copied into
            // want.
            json& lines = table["lines"];
            lines.erase(lines.begin() + static_cast<long>(c.lines_before), lines.end());
            want["lookup_tables"] = json::array({table});
            want.erase("index_tables");
            want.erase("value_table");
        }
        EXPECT_EQ(partial, want) << partial.dump(1);
    }
}

// Names are ASCII in a sound file; a damaged byte shows as its Latin-1
// character instead of breaking the JSON document.
TEST_F(BadInput, HighBytesInTextsStayValidJson) {
    Bytes f = compiled->file;
    // 0xE9 is é in Latin-1. The damage is no decoding fault, so the exit code stays 0, and the
    // changed name has to appear both in the label and in the pattern that uses it.
    f[image_start(f) + 1828] = 0xE9;  // the first character of label 0's name
    TempDir dir;
    write_file(dir.file("high.dis"), std::string(f.begin(), f.end()));
    CliResult r = run_cli({"--json", dir.file("high.dis")});
    ASSERT_EQ(r.code, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["labels"][0]["name"], "\u00e9ATA");
    EXPECT_EQ(j["lookup_tables"][0]["lines"][1]["pattern"]["text"], "L0(\u00e9ATA) = 0x..");
}

TEST_F(BadInput, EveryTruncationIsReported) {
    const Bytes& full = compiled->file;
    for (size_t length = 0; length < full.size(); ++length) {
        Bytes f(full.begin(), full.begin() + static_cast<long>(length));
        disdump::Decoded r = disdump::decode_partial(f);
        if (!r.error) {
            // Reports the length and goes on with the next one, as reading r.error without a value
            // is not allowed.
            ADD_FAILURE() << "a file cut to " << length << " bytes was decoded";
            continue;
        }
        std::string m = r.error->what();
        // A cut that loses one of the two markers makes the file unrecognisable; with the markers
        // intact, what is missing is a field or a part of the image.
        bool named = m.rfind("truncated: ", 0) == 0 || m.rfind("not a disassembler file: ", 0) == 0;
        EXPECT_TRUE(named) << length << ": " << m;
        // Only the file's own fields can be shown; the image is not there.
        EXPECT_EQ(r.dump.stopped_in, disdump::Section::FILE) << length;
        std::ostringstream text;
        disdump::print_text(r.dump, "cut.dis", text);
        EXPECT_EQ(text.str().find("\nheader\n"), std::string::npos) << length;
    }
}

// Every byte of the header, the format record's counts and the table space
// set to a few telling values: the file decodes and prints, or its message
// names an image offset and what came before it still prints.
TEST_F(BadInput, CorruptedBytesDecodeOrFailCleanly) {
    const Bytes& full = compiled->file;
    const size_t start = image_start(full);
    const unsigned size = size_of(full);
    std::vector<unsigned> offsets;
    // Offsets 0 to 115 end with the label count. The rest of the format record, up to the table
    // space, is left out.
    for (unsigned at = 0; at < 116; ++at) offsets.push_back(at);
    for (unsigned at = disdump::TABLE_SPACE_START; at < size; ++at) offsets.push_back(at);
    int failures = 0;
    for (unsigned at : offsets) {
        // 0x9C has the item type 9 without a known length, and 0x3F is 63, the byte that opens a
        // print string; 0x00 and 0xFF can end chains or directories early.
        for (uint8_t value : {0x00, 0xFF, 0x9C, 0x3F}) {
            Bytes f = full;
            // Writing the value already there would test the sound file again.
            if (f[start + at] == value) continue;
            f[start + at] = value;
            // Both views print what was decoded, whole or up to the fault.
            disdump::Decoded r = disdump::decode_partial(f);
            std::ostringstream text;
            disdump::print_text(r.dump, "bad.dis", text);
            EXPECT_NO_THROW(json_of(r, "bad.dis")) << "byte " << at << " = " << int(value);
            if (r.error) {
                ++failures;
                std::string m = r.error->what();
                // A larger size word makes the image claim more bytes than the file has, which is
                // reported as truncated and without an image offset.
                EXPECT_TRUE(m.rfind("image offset 0x", 0) == 0 || m.rfind("truncated: ", 0) == 0)
                    << "byte " << at << " = " << int(value) << ": " << m;
            }
        }
    }
    // Keeps the test from passing with a decoder that reports no fault at all.
    EXPECT_GT(failures, 0);
}

}  // namespace
