// The disassembler file: the template copy with its patches, and the
// image written into it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "base/context.h"

namespace dscc {

constexpr int TEMPLATE_BLOCK = 4096;
constexpr int LOGO_FIELD_OFFSET = 39;  // from logo_base
constexpr int MAX_LOGO_LENGTH = 37;

// Reads the template from the first of `places` (template_places) that
// holds it, creates the output file and patches the logo into the copy held
// in memory. A missing template (error 2), an output file that cannot be
// created (3) or a template without its markers (274) ends the run.
void open_disassembler_file(Context& ctx, const std::vector<std::string>& places);
// Writes the image into the copy and the copy to the output file, which is
// deleted again when the image failed or the file could not be written; the
// table-space line is printed once the file is closed.
void write_disassembler_file(Context& ctx, const std::string& program_path);

// The steps both kinds of output share. start_image takes the template's
// bytes and patches the logo into them; false when a marker is missing.
// compose_image writes the image behind the template and returns the
// table-space figure, also kept in the output state; report_table_space
// prints it.
bool start_image(Context& ctx, std::string template_data);
int compose_image(Context& ctx);
void report_table_space(Context& ctx, int percent);

// Where a compilation's image goes, once the description is read.
class ImageTarget {
public:
    virtual ~ImageTarget() = default;
    // Before the table checks: the template, and the file when there is one.
    virtual void open(Context& ctx) = 0;
    // The image into the copy; the run ends when it failed.
    virtual void write(Context& ctx) = 0;
};

// The disassembler file, from the first of the template places.
class FileImageTarget final : public ImageTarget {
public:
    FileImageTarget(std::vector<std::string> places, std::string program_path)
        : places_(std::move(places)), program_path_(std::move(program_path)) {}
    void open(Context& ctx) override { open_disassembler_file(ctx, places_); }
    void write(Context& ctx) override { write_disassembler_file(ctx, program_path_); }

private:
    std::vector<std::string> places_;
    std::string program_path_;
};

// Memory only: the built-in template, no file; the bytes stay in
// ctx.output.file_bytes. The image and its table-space check are the file's.
class MemoryImageTarget final : public ImageTarget {
public:
    void open(Context& ctx) override;
    void write(Context& ctx) override;
};

// The directory part of the program path (up to and including its last
// slash, backslash or colon) followed by "template" and the extension that
// the number of parts and the byte order select.
std::string template_path_for(const std::string& program_path, int part_count, int byte_order);
const char* template_extension(int part_count, int byte_order);

// Offset of the first occurrence of marker in data, or -1.
long find_marker(const std::string& data, const char* marker);
// Writes the two flag bytes and the logo text into a template image held in
// memory, moving the run behind the logo field as the text's length needs.
void patch_logo(std::string& data, uint32_t logo_base, const char* logo_text);

}  // namespace dscc
