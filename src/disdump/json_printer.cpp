// The JSON view: the same content as the readable one, numbers as numbers,
// every decoded thing with its image offset and, where it helps scripts,
// the text the readable view shows for it.
#include "disdump/printers.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include "disdump/render.h"
#include "system/file_names.h"

namespace disdump {

namespace {

using json = nlohmann::ordered_json;

// Bytes below 0x80 pass through unchanged and the others grow to two bytes, so the result can be
// longer than the input. 0xE9, for one, becomes 0xC3 0xA9. The conversion must run once per text:
// a second pass would encode the bytes of the first again.
std::string latin1_to_utf8(const std::string& s) {
    std::string utf8;
    for (char c : s) {
        // Plain char may be signed. Without the cast a byte such as 0xE9 would be negative, pass
        // the test for ASCII and be copied raw, which is not valid UTF-8.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            utf8 += c;
        } else {
            // The top two bits go into the lead byte and the low six into the continuation byte.
            // As u is at least 0x80 here, the lead is 0xC2 or 0xC3.
            utf8 += static_cast<char>(0xC0 | (u >> 6));
            utf8 += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return utf8;
}

// Texts of a well-formed image are ASCII; other bytes (a damaged file) are
// taken as Latin-1, so that the document stays valid UTF-8 and every byte
// can be recovered.
void latin1_texts(json& j) {
    // The string is replaced in place. Numbers, booleans and null match neither branch and end the
    // recursion.
    if (j.is_string()) {
        j = latin1_to_utf8(j.get<std::string>());
    } else if (j.is_structured()) {
        // Iterating over an object yields its values, so the keys are not converted. They have to
        // be valid UTF-8 from the start, as the fixed names in this printer are.
        for (json& element : j) latin1_texts(element);
    }
}

// Leaves the check to the library: building a json string accepts any bytes, but dump with its
// default error handling throws type_error on invalid UTF-8. The dumped text itself is thrown
// away.
bool valid_utf8(const std::string& s) {
    try {
        (void)json(s).dump();
        return true;
    } catch (const json::type_error&) {
        return false;
    }
}

// Writes one document as dump(2) would, a member or an element at a time:
// the tables of a file can make far more text than the file has bytes, and
// only the value being written is held. A dumped value holds no raw line
// break (strings escape them), so it is indented line by line.
class JsonWriter {
public:
    // Keeps a reference, so the stream must outlive the writer.
    explicit JsonWriter(std::ostream& out) : out_(out) {}

    // The separator is written before the push, because the comma and the indentation belong to
    // the enclosing container. The new container starts as empty, which keeps a comma away from
    // its first element.
    void open(char bracket) {
        element();
        out_ << bracket;
        open_.push_back({bracket == '{' ? '}' : ']', true});
    }
    // Needs a matching open() before it. The entry is popped before the line break is written, so
    // the bracket is indented like the container's parent. An empty container gets no line break
    // and comes out as [] or {}, as dump(2) writes it.
    void close() {
        const Open o = open_.back();
        open_.pop_back();
        if (!o.empty) out_ << '\n' << std::string(2 * open_.size(), ' ');
        out_ << o.bracket;
    }
    // The key of the next value, within an object.
    void key(const char* name) {
        // next() writes the comma and indentation for the whole member. keyed_ then tells the
        // value or open() that follows to stay on the same line, so exactly one of them must come
        // after a key.
        next();
        out_ << json(name).dump() << ": ";
        keyed_ = true;
    }
    // Texts of the image, taken as Latin-1 where they are not ASCII.
    void value(json v) {
        // v is this function's own copy, so converting it in place leaves the caller's value
        // alone.
        latin1_texts(v);
        raw_value(v);
    }
    // A value whose texts are UTF-8 already.
    void raw_value(const json& v) {
        // Has to come before the text, since it ends the previous line or consumes the pending
        // key. The first line of the dump therefore needs no indentation of its own.
        element();
        // dump(2) indents as if the value stood at the top level, so the current depth is added
        // after each line break. With two containers open, a nested member that dump puts at two
        // spaces ends up at six.
        const std::string indent = "\n" + std::string(2 * open_.size(), ' ');
        const std::string text = v.dump(2);
        for (size_t at = 0;;) {
            // find returns npos when no line break is left. min turns that into the end of the
            // text, which writes the last piece and stops the loop.
            const size_t end = std::min(text.find('\n', at), text.size());
            out_.write(text.data() + at, static_cast<std::streamsize>(end - at));
            if (end == text.size()) break;
            out_ << indent;
            at = end + 1;
        }
    }
    void member(const char* name, json v) {
        key(name);
        value(std::move(v));
    }

private:
    struct Open {
        // The closing bracket, chosen when the container is opened, so that close() need not be
        // told what it closes.
        char bracket;
        bool empty;
    };
    std::ostream& out_;
    // The containers still open, innermost last. The size is the current depth, at two spaces a
    // level.
    std::vector<Open> open_;
    bool keyed_ = false;  // a key was written, its value comes next

    // What comes in front of a member or an element of an array.
    void next() {
        // The top-level value has no container around it, and so gets neither comma nor line break
        // in front.
        if (open_.empty()) return;
        out_ << (open_.back().empty ? "\n" : ",\n") << std::string(2 * open_.size(), ' ');
        open_.back().empty = false;
    }
    void element() {
        // After a key the separator is already out, and a second one would split the member.
        // Without a key this is an array element or the top-level value, which needs its own.
        if (!keyed_) next();
        keyed_ = false;
    }
};

// Describes an operand by its code byte. The fixed codes are tested first, and variable_class is
// asked about the rest; a code it has no class for is reported as unknown instead of failing.
// operand_number_json reads a different numbering, so the two cannot be swapped.
json operand_code_json(const Dump& d, uint8_t code) {
    json j = {{"code", code}};
    if (code < 16) {
        j["kind"] = "label";
        j["number"] = code;
        // The code can name a label the description does not have. With 10 labels decoded, code 12
        // keeps its number and gets null as its name.
        j["name"] = static_cast<size_t>(code) < d.labels.size() ? json(d.labels[code].name) : json(nullptr);
    } else if (code >= 0xE1 && code <= 0xE9) {
        j["kind"] = "local";
        // Locals count from 1: 0xE1 is number 1 and 0xE9 is number 9, in line with the names $1,
        // $2 and so on that locals_json gives.
        j["number"] = code - 0xE0;
    } else if (code == 0xF0) {
        j["kind"] = "static_char";
    } else if (code == 0xF9) {
        j["kind"] = "tell";
    } else if (code == 0xFA) {
        j["kind"] = "tellpart";
    } else if (!variable_class(code).empty()) {
        j["kind"] = "variable";
        j["type"] = variable_class(code);
        // The low five bits hold the index, 0 to 31; the class comes from the whole code.
        j["index"] = code & 0x1F;
    } else {
        j["kind"] = "unknown";
    }
    j["text"] = operand_code_text(d, code);
    return j;
}

// The numbering used by pattern and local records: 0 to 15 are labels, 16 to 47 variables 0 to 31,
// 48 the static char. Number 20 is thus variable 4. There is no text member, because the records
// that take in these members write their own.
json operand_number_json(uint8_t number) {
    json j = {{"operand", number}};
    if (number < 16) {
        j["kind"] = "label";
        j["label"] = number;
    } else if (number < 48) {
        j["kind"] = "variable";
        j["index"] = number - 16;
    } else if (number == 48) {
        j["kind"] = "static_char";
    } else if (is_clock_sequence_operand(number)) {
        j["kind"] = "clock_sequence";
        // Sequences are numbered from 0x40 up, so 0x40 itself stands for sequence 0.
        j["sequence"] = number - 0x40;
    } else {
        j["kind"] = "unknown";
    }
    return j;
}

// Items of type 0 to 4 have one operand at byte 1 and a right side; higher types have a
// destination, a source and a second operand. The right side is an operand code for types 4 and 8
// and a value from item_value otherwise. The bytes are indexed without a check, so an item must
// come with the length its type calls for: index 3 is read for type 8.
json item_json(const Dump& d, const Item& item) {
    json j = {{"offset", item.offset}, {"bytes", item.bytes}, {"type", item.type()}, {"kind", item_kind(item)}};
    int type = item.type(), op = item.op();
    const std::vector<uint8_t>& b = item.bytes;
    if (type <= 4) {
        // Operator code 0 is an assignment and anything else a comparison, which is why the member
        // names change with it. Scripts can tell the two apart by "destination" or "left".
        j[op == 0 ? "destination" : "left"] = operand_code_json(d, b[1]);
        j["operator"] = op == 0 ? "=" : relational_operator(op);
        if (type == 4)
            j[op == 0 ? "source" : "right"] = operand_code_json(d, b[2]);
        else
            j["value"] = item_value(item);
    } else {
        j["destination"] = operand_code_json(d, b[1]);
        j["source"] = operand_code_json(d, b[2]);
        j["operator"] = operation_operator(op);
        if (type == 8)
            j["operand"] = operand_code_json(d, b[3]);
        else
            j["value"] = item_value(item);
    }
    j["operator_code"] = op;
    j["text"] = item_text(d, item);
    return j;
}

// Conditions are separated as in a condition group, operations as in a block.
json items_json(const Dump& d, const ItemString& s, const char* separator) {
    // Set up as an array explicitly: a default json is null, and an empty item string would then
    // print null instead of [].
    json items = json::array();
    for (const Item& item : s.items) items.push_back(item_json(d, item));
    return {{"offset", s.offset}, {"text", items_text(d, s, separator)}, {"items", items}};
}

// Type 0x10 makes the value byte a constant. With any other type the byte is an operand code and
// is described as one.
json call_operand_json(const Dump& d, uint8_t type, uint8_t value) {
    json j = {{"type_code", type}, {"value", value}};
    if (type == 0x10) {
        j["kind"] = "constant";
    } else {
        json operand = operand_code_json(d, value);
        // The operand's members are merged into this object. Its code is left out because "value"
        // already holds that byte, and its text because call_operand_text supplies the text of the
        // whole operand.
        for (auto& [key, v] : operand.items())
            if (key != "code" && key != "text") j[key] = v;
    }
    j["text"] = call_operand_text(d, type, value);
    return j;
}

// The members depend on the kind of command, while offset, code, kind and text are common to the
// kinds handled here.
json chain_json(const Dump& d, const Chain& chain) {
    json commands = json::array();
    for (const Command& c : chain.commands) {
        json j = {{"offset", c.offset}, {"code", c.code}};
        // There is no default case: a kind added to Command without a case here would be printed
        // without a "kind" member.
        switch (c.kind) {
            case Command::KEYWORD:
                j["kind"] = "keyword";
                j["keyword"] = keyword_name(c.code);
                break;
            case Command::PRINT:
                j["kind"] = "print";
                // Still the raw bytes of the image. They become UTF-8 in JsonWriter::value, so a
                // chain must be written through that and not through raw_value.
                j["string"] = c.text;
                break;
            case Command::BLOCK:
                j["kind"] = "block";
                j["operations"] = items_json(d, c.block, "; ");
                break;
            case Command::GOTO:
            case Command::GOTOPART:
                j["kind"] = c.kind == Command::GOTO ? "goto" : "gotopart";
                j["operand"] = call_operand_json(d, c.operand_type, c.operand_value);
                break;
            case Command::LOOKUP_CALL:
                j["kind"] = "lookup_call";
                j["table"] = c.table;
                break;
            case Command::INDEX_CALL:
                j["kind"] = "index_call";
                j["table"] = c.table;
                j["operand"] = call_operand_json(d, c.operand_type, c.operand_value);
                break;
            case Command::VALUE_CALL:
                j["kind"] = "value_call";
                j["operand"] = call_operand_json(d, c.operand_type, c.operand_value);
                break;
        }
        j["text"] = command_text(d, c);
        commands.push_back(j);
    }
    return {{"offset", chain.offset}, {"text", chain_text(d, chain)}, {"commands", commands}};
}

json pattern_json(const Dump& d, const PatternCondition& p) {
    json records = json::array();
    for (const PatternRecord& r : p.records) {
        json j = {{"slot", r.slot}, {"offset", r.offset}, {"zero", r.zero}};
        json operand = operand_number_json(r.operand);
        // The operand is flattened into the record: its raw number, its kind and the label, index
        // or sequence that goes with the kind stand beside the mask and the value.
        for (auto& [key, v] : operand.items()) j[key] = v;
        j["mask"] = r.mask;
        j["value"] = r.value;
        j["text"] = pattern_record_text(d, r);
        records.push_back(j);
    }
    return {{"offset", p.offset}, {"text", pattern_text(d, p)}, {"records", records}};
}

json locals_json(const Dump& d, const LocalExpression& e) {
    json variables = json::array();
    for (size_t i = 0; i < e.records.size(); ++i) {
        const LocalRecord& r = e.records[i];
        // The name comes from the position in the expression and not from the slot: the first
        // record is $1 whatever slot it has.
        json j = {{"name", "$" + std::to_string(i + 1)}, {"slot", r.slot}, {"offset", r.offset}, {"zero", r.zero}};
        json operand = operand_number_json(r.operand);
        for (auto& [key, v] : operand.items()) j[key] = v;
        j["mask"] = r.mask;
        j["text"] = local_record_text(d, r);
        variables.push_back(j);
    }
    return {{"offset", e.offset}, {"text", locals_text(d, e)}, {"variables", variables}};
}

json line_json(const Dump& d, const TableLine& l) {
    // Relation, pattern and locals are optional and print as null, so a line has the same members
    // whichever parts it uses. The chain is dereferenced without a test and must be set.
    return {{"offset", l.offset},
            {"relation", l.relation ? items_json(d, *l.relation, ", ") : json(nullptr)},
            {"pattern", l.pattern ? pattern_json(d, *l.pattern) : json(nullptr)},
            {"locals", l.locals ? locals_json(d, *l.locals) : json(nullptr)},
            {"chain", chain_json(d, *l.chain)}};
}

// One line at a time, so that only the line being written is held.
void write_lines(const Dump& d, const std::vector<TableLine>& lines, JsonWriter& out) {
    // In both uses a "lines" key has just been written, and this array becomes its value.
    out.open('[');
    for (const TableLine& l : lines) out.value(line_json(d, l));
    out.close();
}

// Streams the tables under the given key. A body of 0 marks a table that is not defined: it stays
// in the list with "defined" false and "body" null, so its number and directory entry remain
// visible.
void write_tables(const Dump& d, const char* key, const std::vector<Table>& tables, JsonWriter& out) {
    out.key(key);
    out.open('[');
    for (const Table& t : tables) {
        out.open('{');
        out.member("number", t.number);
        out.member("directory_entry", t.directory_entry);
        out.member("defined", t.body != 0);
        out.member("body", t.body == 0 ? json(nullptr) : json(t.body));
        out.key("lines");
        write_lines(d, t.lines, out);
        out.close();
    }
    out.close();
}

// Slots count from 0. Both merge clocks and the clocks of a label are shown in this form.
json clock_ref(const Dump& d, int slot) { return {{"slot", slot}, {"name", clock_name(d, slot)}}; }

// The numbers are passed on as they were decoded, reserved fields included, with no interpretation
// added.
json header_json(const Header& h) {
    return {{"size_minus_1", h.size_minus_1},
            {"lookup_directory", h.lookup_directory},
            {"index_directory", h.index_directory},
            {"value_table", h.value_table},
            {"reserved_8", h.reserved_8},
            {"pattern_records", h.pattern_records},
            {"local_records", h.local_records},
            {"clock_sequences", h.clock_sequences},
            {"reserved_16", h.reserved_16},
            {"command_chains", h.command_chains},
            {"fixed_20", h.fixed_20},
            {"pods_in_use", h.pods_in_use},
            {"label_rows_in_use", h.label_rows_in_use},
            {"first_tab", h.first_tab},
            {"tab_step", h.tab_step},
            {"head_width", h.head_width},
            {"head_text", h.head_text},
            {"start_block", h.start_block},
            {"parts_block", h.parts_block},
            {"tab_positions", h.tab_positions},
            {"reserved_102", h.reserved_102}};
}

// Asks for reached and not finished, so a list cut short by a fault is still written with the
// records it has. The first section not reached ends the function, which keeps the later members
// out.
void format_json(const Dump& d, JsonWriter& out) {
    if (!reached(d, Section::SETTINGS)) return;
    const Settings& s = d.settings;
    // block_size is derived from its code in steps of 16, with 0 as a special case for 32. Codes 0
    // and 2 therefore both give 32, and code 4 gives 64; block_size_code keeps them apart.
    out.member("settings", {{"fixed_108", s.fixed_108},
                            {"threshold_count", s.threshold_count},
                            {"block_size_code", s.block_size_code},
                            {"block_size", s.block_size_code == 0 ? 32 : 16 * s.block_size_code},
                            {"clock_count", s.clock_count},
                            {"qualifier_count", s.qualifier_count},
                            {"fixed_114", s.fixed_114},
                            {"label_count", s.label_count}});
    if (!reached(d, Section::THRESHOLDS)) return;
    json thresholds = json::array();
    for (const Threshold& t : d.thresholds)
        thresholds.push_back(
            {{"offset", t.offset}, {"type", threshold_type_name(t.type)}, {"type_code", t.type}, {"level", t.level}});
    out.member("thresholds", thresholds);
    if (!reached(d, Section::CLOCKS)) return;

    json clocks = json::array();
    for (const Clock& c : d.clocks) {
        json qualifiers = json::array();
        // Just the first qualifier_count entries are in use, so the count must not exceed what the
        // clock's qualifiers hold.
        for (int q = 0; q < c.qualifier_count; ++q) qualifiers.push_back(c.qualifiers[q]);
        // Flags are given raw and decoded: 0x12, for example, has 0x02 for positive polarity and
        // 0x10 for required. Channel 96 and merge clock 0xFFFF mean that there is none and print
        // as null, so a script need not know these markers.
        clocks.push_back({{"offset", c.offset},
                          {"slot", c.slot},
                          {"name", c.name},
                          {"flags",
                           {{"raw", c.flags},
                            {"polarity", (c.flags & 0x02) ? "positive" : "negative"},
                            {"timing", timing_name(c.flags)},
                            {"required", (c.flags & 0x10) != 0},
                            {"display", display_name(c.flags & 0x20, c.flags & 0x40)}}},
                          {"channel", c.channel == 96 ? json(nullptr) : json(c.channel)},
                          {"reserved", c.reserved},
                          {"zero", c.zero},
                          {"edge", edge_name(c.edge)},
                          {"edge_code", c.edge},
                          {"qualifiers", qualifiers},
                          {"merge_clock", c.merge_clock == 0xFFFF ? json(nullptr) : clock_ref(d, c.merge_clock)}});
    }
    out.member("clocks", clocks);
    if (!reached(d, Section::QUALIFIERS)) return;

    json qualifiers = json::array();
    for (const Qualifier& q : d.qualifiers) {
        json channels = json::array();
        for (const QualifierChannel& c : q.channels)
            channels.push_back(
                {{"channel", c.channel}, {"delay", c.delay}, {"level", level_name(c.level)}, {"level_code", c.level}});
        // The bits differ from those of a clock: here 0x02 means required, where for clocks and
        // labels it is the polarity. Flags of 0 mark an empty slot, which is still listed.
        qualifiers.push_back({{"offset", q.offset},
                              {"slot", q.slot},
                              {"flags", q.flags},
                              {"empty", q.flags == 0},
                              {"required", (q.flags & 0x02) != 0},
                              {"zero", q.zero},
                              {"channels", channels}});
    }
    out.member("qualifiers", qualifiers);
    if (!reached(d, Section::LABELS)) return;

    json labels = json::array();
    for (const Label& l : d.labels) {
        // Has three outcomes: true, false, or no answer, which is printed as null below.
        std::optional<bool> parts_label = is_parts_label(d, l);
        json clocks_of = json::array();
        // Label flags number the clocks from 1 to 4 and clock slots start at 0, hence code - 1:
        // clock code 1 refers to slot 0.
        for (int code = 1; code <= 4; ++code)
            if (label_has_clock(l.flags, code)) clocks_of.push_back(clock_ref(d, code - 1));
        // Polarity is at 0x0002 as for clocks, but the display bits are 0x0100 and 0x0200 and
        // required is 0x0800, so the clock masks cannot be reused here.
        labels.push_back({{"offset", l.offset},
                          {"slot", l.slot},
                          {"name", l.name},
                          {"flags",
                           {{"raw", l.flags},
                            {"polarity", (l.flags & 0x0002) ? "positive" : "negative"},
                            {"timing", timing_name(l.flags)},
                            {"clocks", clocks_of},
                            {"display", display_name(l.flags & 0x0100, l.flags & 0x0200)},
                            {"required", (l.flags & 0x0800) != 0}}},
                          {"channels", l.channels},
                          {"delays", l.delays},
                          {"reserved_110", l.reserved_110},
                          {"print_radix", print_radix_name(l.print_radix)},
                          {"print_radix_code", l.print_radix},
                          {"reserved_113", l.reserved_113},
                          {"reserved_114", l.reserved_114},
                          {"marker", l.marker},
                          {"parts_label", parts_label ? json(*parts_label) : json(nullptr)}});
    }
    out.member("labels", labels);
}

// The file name comes from the command line: in UTF-8 on Linux as a rule,
// in the ANSI code page on Windows.
json name_json(const std::string& name) {
    // If the converted name is still not valid UTF-8, its bytes are taken as Latin-1. The result
    // can then be dumped without an exception, whatever the name holds.
    std::string text = dscc::name_as_utf8(name);
    return valid_utf8(text) ? text : latin1_to_utf8(text);
}

// The members of the sections decoding reached, in image order: a list
// with the records decoded before a fault, a fixed block only whole. A
// section decoding did not get past leaves out every later one.
void sections_json(const Dump& d, const std::string& name, JsonWriter& out) {
    const FileInfo& f = d.file;
    // The name is a placeholder that reserves the first position: ordered_json keeps members in
    // the order of insertion, and a later assignment changes the value but not the place.
    json file = {{"name", ""}, {"size", f.file_size}};
    // The logo fields have a condition of their own, so they can be shown even when the file
    // section as a whole was not finished.
    if (f.logo_read) {
        file["logo_marker"] = f.logo_marker;
        file["logo_base"] = f.logo_base;
        file["flags"] = f.flags;
        file["logo_text_offset"] = f.logo_text_at;
        file["logo_text"] = f.logo_text;
    }
    if (finished(d, Section::FILE)) {
        file["image_marker"] = f.image_marker;
        file["image_start"] = f.image_start;
        file["image_size"] = d.image_size;
        file["trailing_bytes"] = f.trailing_bytes;
    }
    // Must run before the real name is set. The name is UTF-8 already, and a second conversion
    // would turn 0xC3 0xA9 into 0xC3 0x83 0xC2 0xA9. raw_value is used below for the same reason.
    latin1_texts(file);
    file["name"] = name_json(name);
    out.key("file");
    out.raw_value(file);
    if (!finished(d, Section::FILE)) return;
    out.member("table_space", {{"percent", d.table_space_percent}, {"fits", d.fits}});
    if (!finished(d, Section::HEADER)) return;
    out.member("header", header_json(d.header));
    format_json(d, out);
    // The symbol tables need the label directory of the parts block, which
    // is decoded first and shown behind them.
    if (!finished(d, Section::PARTS)) return;

    json tables = json::array();
    for (const SymbolTable& t : d.symbol_tables) {
        json symbols = json::array();
        // The second value and mask are written whether or not they apply; has_second tells a
        // script if they count.
        for (const Symbol& s : t.symbols)
            symbols.push_back({{"offset", s.offset},
                               {"name", s.name},
                               {"name_offset", s.name_offset},
                               {"value", s.value},
                               {"mask", s.mask},
                               {"second_value", s.second_value},
                               {"second_mask", s.second_mask},
                               {"has_second", s.has_second != 0}});
        tables.push_back({{"label", t.slot},
                          {"directory_entry", t.directory_entry},
                          {"offset", t.offset},
                          {"radix", symbol_radix_name(t.radix)},
                          {"radix_code", t.radix},
                          {"view_size", t.view_size},
                          {"symbols", symbols}});
    }
    out.member("symbol_tables", tables);

    const PartsBlock& p = d.parts;
    // The raw bytes, then what they mean: with one part there is no parts
    // label, whatever the label byte holds.
    json label = nullptr;
    // 0xFF in the label byte means no label.
    if (has_parts(p) && p.parts_label != 0xFF) {
        // The byte may point past the decoded labels. The slot is then still reported, with null
        // for the name.
        bool known = p.parts_label < d.labels.size();
        label = {{"slot", p.parts_label}, {"name", known ? json(d.labels[p.parts_label].name) : json(nullptr)}};
    }
    out.member("parts_block", {{"offset", p.offset},
                               {"part_count", p.part_count},
                               {"byte_order", p.byte_order},
                               {"parts_channels", p.parts_channels},
                               {"parts_label", p.parts_label == 0xFF ? json(nullptr) : json(p.parts_label)},
                               {"label_directory", p.label_directory},
                               {"symbolic_display", p.symbolic_display},
                               {"reserved", p.reserved},
                               {"has_parts", has_parts(p)},
                               {"label", label}});
    if (!finished(d, Section::TABS)) return;
    out.member("tab_positions", {{"offset", d.tabs.offset}, {"positions", d.tabs.positions}});

    json sequences = json::array();
    for (const ClockSequence& s : d.clock_sequences) {
        json clocks = json::array();
        // Stops at the first 0xFFFF or after five words. The words 0, 2, 0xFFFF give two texts in
        // "clocks", while "clock_words" keeps the raw words with the end marker.
        for (int i = 0; i < 5 && s.clocks[i] != 0xFFFF; ++i) clocks.push_back(sequence_clock_text(d, s.clocks[i]));
        sequences.push_back(
            {{"offset", s.offset}, {"number", s.number}, {"clock_words", s.clocks}, {"clocks", clocks}});
    }
    out.member("clock_sequences", sequences);
    if (!finished(d, Section::START)) return;
    out.member("start", {{"condition_group", d.start.has_group},
                         {"pattern", d.start.pattern ? pattern_json(d, *d.start.pattern) : json(nullptr)},
                         {"chain", d.start.chain_stored ? chain_json(d, d.start.chain) : json(nullptr)}});
    // Written before asking whether the section was finished, so tables decoded ahead of a fault
    // still appear. The check behind it then holds back the index tables.
    write_tables(d, "lookup_tables", d.lookup_tables, out);
    if (!finished(d, Section::LOOKUP_TABLES)) return;
    write_tables(d, "index_tables", d.index_tables, out);
    if (!finished(d, Section::INDEX_TABLES)) return;
    // A value table that exists is written even if decoding stopped inside it, with the lines it
    // has.
    if (d.value_table) {
        out.key("value_table");
        out.open('{');
        out.member("offset", d.value_table->offset);
        out.key("lines");
        write_lines(d, d.value_table->lines, out);
        out.close();
    } else if (finished(d, Section::VALUE_TABLE)) {
        out.member("value_table", nullptr);  // none, as against not reached
    }
}

// The offsets are optional in the error, and a section without a member name gives null. The four
// members are present in each case, so scripts can read them without testing for the keys.
json error_json(const Dump& d, const DumpError& e) {
    const char* section = section_member(d.stopped_in);
    return {{"message", e.what()},
            {"section", section ? json(section) : json(nullptr)},
            {"image_offset", e.image_offset ? json(*e.image_offset) : json(nullptr)},
            {"file_offset", e.file_offset ? json(*e.file_offset) : json(nullptr)}};
}

}  // namespace

// error may be null, which means decoding went through. The document is streamed as it is built,
// so on a fault the reader gets the sections decoded so far.
void print_json(const Dump& d, const std::string& name, const DumpError* error, std::ostream& out) {
    JsonWriter writer(out);
    writer.open('{');
    sections_json(d, name, writer);
    // Comes after the sections and before the closing bracket, so the output of a damaged file is
    // still one complete JSON object.
    if (error) {
        writer.key("error");
        writer.raw_value(error_json(d, *error));
    }
    writer.close();
    out << "\n";
}

// Returns the document instead of writing it. With an error the findings are left out altogether:
// a missing "findings" member means the check could not be made, and an empty array that it found
// nothing.
nlohmann::ordered_json check_json(const Dump& d, const std::string& name, const std::vector<Finding>& findings,
                                  const DumpError* error) {
    json out = {{"file", {{"name", name_json(name)}}}};
    if (error) {
        out["error"] = error_json(d, *error);
        return out;
    }
    json list = json::array();
    // Findings carry image offsets. Adding the start of the image gives the place in the file:
    // with the image at 512, offset 16 is file offset 528.
    for (const Finding& f : findings)
        list.push_back({{"offset", f.offset},
                        {"file_offset", d.file.image_start + f.offset},
                        {"kind", finding_kind_name(f.kind)},
                        {"text", f.text}});
    out["findings"] = list;
    return out;
}

}  // namespace disdump
