#include "output/output_file.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/diagnostics.h"
#include "output/image.h"
#include "output/image_writer.h"
#include "output/template_layout.h"
#include "output/template_lookup.h"
#include "system/file_names.h"

namespace dscc {

namespace {

const char* const IMAGE_MARKER = "%<CTID>%";
const char* const LOGO_MARKER = "<%SID%>";

bool read_whole_file(std::FILE* file, std::string& data) {
    char block[TEMPLATE_BLOCK];
    for (;;) {
        size_t n = std::fread(block, 1, sizeof block, file);
        if (n == 0) break;
        data.append(block, n);
    }
    return !std::ferror(file);
}

// Ends the run after a failure: the partly written file is not left behind
// (a device that -o names, such as /dev/null, must survive it).
[[noreturn]] void discard_output(Context& ctx) {
    if (ctx.output.output_file) {
        std::fclose(ctx.output.output_file);
        ctx.output.output_file = nullptr;
    }
    remove_written_file(ctx.driver.output_name);
    end_run(1);
}

// Cuts what is left of a longer file behind the bytes just written over it.
// Only a file is cut: -o may name a device.
bool cut_to_size(const std::string& name, uintmax_t size) {
    std::error_code ec;
    std::filesystem::path path = system_path(name);
    if (!std::filesystem::is_regular_file(path, ec)) return true;
    uintmax_t now = std::filesystem::file_size(path, ec);
    if (ec) return false;
    if (now > size) std::filesystem::resize_file(path, size, ec);
    return !ec;
}

}  // namespace

const char* template_extension(int part_count, int byte_order) {
    if (part_count == 2) return byte_order == 1 ? ".l2p" : ".b2p";
    if (part_count == 4) return byte_order == 1 ? ".l4p" : ".b4p";
    return ".nop";
}

std::string template_path_for(const std::string& program_path, int part_count, int byte_order) {
    return directory_part(program_path) + "template" + template_extension(part_count, byte_order);
}

long find_marker(const std::string& data, const char* marker) {
    size_t at = data.find(marker);
    return at == std::string::npos ? -1 : static_cast<long>(at);
}

void patch_logo(std::string& data, uint32_t logo_base, const char* logo_text) {
    size_t n = std::strlen(logo_text);
    if (n > static_cast<size_t>(MAX_LOGO_LENGTH)) n = MAX_LOGO_LENGTH;
    size_t gap = MAX_LOGO_LENGTH - n;
    auto put = [&data](size_t at, char c) {
        if (at >= data.size()) data.resize(at + 1, '\0');
        data[at] = c;
    };
    put(logo_base, 1);
    put(logo_base + 1, 1);
    size_t dest = logo_base + LOGO_FIELD_OFFSET;
    for (size_t i = 0; i < n; ++i) put(dest++, logo_text[i]);
    put(dest++, '\0');
    // Move the run behind the field down to the text; it ends with the first
    // two zero bytes written one after the other, or at the end of the file.
    bool previous_zero = false;
    while (dest + gap < data.size()) {
        char c = data[dest + gap];
        data[dest++] = c;
        if (c == '\0' && previous_zero) break;
        previous_zero = c == '\0';
    }
    for (size_t i = 0; i < gap; ++i) put(dest++, '\0');
}

namespace {

// Opens the first of the places that holds the template and reads it whole.
// Error 2 names the first place tried, or the file that could not be read;
// when no place holds the template, one more line on standard error lists
// every place that was tried.
std::string read_template(Context& ctx, const std::vector<std::string>& places) {
    OutputState& out = ctx.output;
    // A place ends in its separator, so it is itself a path whose directory
    // part is all of it.
    auto path_in = [&ctx](const std::string& dir) {
        return template_path_for(dir, ctx.format.part_count, ctx.format.byte_order);
    };
    std::string name = path_in("");
    out.template_path = path_in(places.empty() ? std::string() : places.front());
    bool opened = false;
    for (const std::string& dir : places) {
        std::FILE* template_file = std::fopen(path_in(dir).c_str(), "rb");
        if (!template_file) continue;
        opened = true;
        out.template_path = path_in(dir);
        std::string data;
        bool read_ok = read_whole_file(template_file, data);
        std::fclose(template_file);
        if (read_ok) return data;
        break;
    }
    report(ctx, msg::cannot_read_template_file, out.template_path.c_str());
    if (!opened && places.size() > 1) {
        std::string tried = name + " was looked for in:";
        for (const std::string& dir : places) tried += ' ' + (dir.empty() ? std::string("./") : dir);
        ctx.sink->flush();
        ctx.sink->error_text(tried + "\n");
    }
    end_run(1);
}

}  // namespace

void open_disassembler_file(Context& ctx, const std::vector<std::string>& places) {
    OutputState& out = ctx.output;
    std::string data = read_template(ctx, places);

    // An output name that leads to the description itself (through -o, a
    // link, or a description called .dis) would have the image written over
    // the source, and a failed run would delete it.
    const std::filesystem::path output = system_path(ctx.driver.output_name);
    std::error_code ec;
    if (std::filesystem::equivalent(system_path(ctx.driver.input_name), output, ec)) {
        report(ctx, msg::output_file_is_input_file, ctx.driver.output_name.c_str());
        end_run(1);
    }

    // A file that is there already is written over in place and cut to size
    // at the end, not emptied when opened: a file system may flush a file
    // that was emptied and written again when it is closed, which costs
    // more than a whole compile of a small description. Anything else (a
    // pipe, a device) is opened for writing only: opened for reading too, a
    // pipe would have its reader in dscc itself and the image would vanish.
    if (std::filesystem::is_regular_file(output, ec))
        out.output_file = std::fopen(ctx.driver.output_name.c_str(), "r+b");
    out.writing_over = out.output_file != nullptr;
    if (!out.output_file) out.output_file = std::fopen(ctx.driver.output_name.c_str(), "wb");
    if (!out.output_file) {
        report(ctx, msg::cannot_create_output_file, ctx.driver.output_name.c_str());
        end_run(1);
    }
    if (!start_image(ctx, std::move(data))) {
        report(ctx, msg::missing_marker_in_template, out.template_path.c_str());
        discard_output(ctx);
    }
}

bool start_image(Context& ctx, std::string data) {
    OutputState& out = ctx.output;
    long image_marker = find_marker(data, IMAGE_MARKER);
    long logo_marker = find_marker(data, LOGO_MARKER);
    if (image_marker < 0 || logo_marker < 0) return false;
    out.image_start = static_cast<uint32_t>(image_marker) + 10;
    out.logo_base = static_cast<uint32_t>(logo_marker) + 8;
    patch_logo(data, out.logo_base, ctx.format.logo_text);

    out.file_bytes = std::move(data);
    // Room for a full table space from the start: the image then grows in
    // place, where each doubling would copy it and touch fresh memory.
    out.file_bytes.reserve(out.image_start + TABLE_SPACE + 4096);
    out.file_end = out.file_bytes.size();
    out.position = out.image_start;
    out.image_offset = 0;
    return true;
}

int compose_image(Context& ctx) {
    OutputState& out = ctx.output;
    out.table_space_percent = write_image(ctx);
    out.file_bytes.resize(file_length(out));
    return out.table_space_percent;
}

void report_table_space(Context& ctx, int percent) {
    ctx.sink->text("Used " + std::to_string(percent) + "% of maximum table space.\n");
}

void MemoryImageTarget::open(Context& ctx) {
    start_image(ctx, template_layout::template_bytes(ctx.format.part_count, ctx.format.byte_order));
}

void MemoryImageTarget::write(Context& ctx) {
    int percent = compose_image(ctx);
    if (ctx.diag.error_count != 0) end_run(1);
    report_table_space(ctx, percent);
}

void write_disassembler_file(Context& ctx, const std::string& program_path) {
    OutputState& out = ctx.output;
    int percent = compose_image(ctx);
    // Nothing of a failed image reaches the disk.
    if (ctx.diag.error_count != 0) discard_output(ctx);

    // One call: the C library hands a write this large straight to the system.
    const std::string& bytes = out.file_bytes;
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.output_file) != bytes.size()) {
        ctx.sink->text(program_path + ": no space on device for output file: " + ctx.driver.output_name + "\n");
        discard_output(ctx);
    }

    // A full disk may show only here: the table space is reported only once
    // every byte has reached the file, so a failed run prints only its failure.
    bool failed = std::fflush(out.output_file) != 0 || std::ferror(out.output_file);
    failed = std::fclose(out.output_file) != 0 || failed;
    out.output_file = nullptr;
    if (!failed && out.writing_over) failed = !cut_to_size(ctx.driver.output_name, bytes.size());
    if (failed) {
        report(ctx, msg::cannot_write_output_file, ctx.driver.output_name.c_str());
        discard_output(ctx);
    }
    report_table_space(ctx, percent);
}

}  // namespace dscc
