#include "driver/driver.h"

#include <iterator>
#include <memory>

#include "declarations/table_declarations.h"
#include "declarations/variables.h"
#include "base/diagnostics.h"
#include "base/symbol_notes.h"
#include "driver/command_line.h"
#include "format/format_parser.h"
#include "lexer/line_reader.h"
#include "lint/lint_checks.h"
#include "output/output_file.h"
#include "output/template_lookup.h"
#include "system/file_names.h"
#include "tables/patterns.h"
#include "tables/table_checks.h"
#include "tables/table_parser.h"

// The build hands the version in, from the one place that holds it.
#ifndef DSCC_VERSION
#error "DSCC_VERSION must be defined by the build"
#endif

namespace dscc {

namespace {

const char version_line[] = "Software Version " DSCC_VERSION;
const char name_and_version[] = "dscc " DSCC_VERSION "\n";

const char* const title_lines[] = {
    "",
    "Tavisk Custom Disassembler Compiler",
    version_line,
    "Compiles a description file (.dsc)",
    "into a disassembler file (.dis)",
    "for the logic analyser",
};

const char* const notice_lines[] = {
    "",
    "Every problem found is reported with the name of the description",
    "file, the line number and the message number. A disassembler file",
    "is written only when no error was found; warnings do not stop it.",
    "Exit code 0: the disassembler file was written; 1: it was not.",
    "This program comes without any warranty.",
};

// start-table := '%%START' table-line* ; one line with a command chain
LineCode read_start_table(Context& ctx) {
    DriverState& drv = ctx.driver;
    ctx.tables.current_table_code = START_TABLE_CODE;
    check_label_definitions(ctx);
    if (drv.start_seen) report(ctx, msg::start_table_defined_twice);
    drv.start_seen = true;
    forget_fresh_bit_positions(ctx);
    LineCode line = next_table_line(ctx);
    for (; line.code == LINE_TABLE_LINE; line = next_table_line(ctx)) {
        if (drv.start_line_seen && !drv.chain_error_given) {
            report(ctx, msg::multiple_chains_in_start_table);
            drv.chain_error_given = true;
        }
        drv.start_line_seen = true;
        compile_table_line(ctx, false);
    }
    if (ctx.tables.local_definition_count != 0)
        report(ctx, msg::local_variables_in_start_table);
    return line;
}

// description := text-line* section* ; each section reader hands back the
// code of the line that ended it, and the loop goes on with that line
void read_sections(Context& ctx) {
    LineCode line = next_section_line(ctx);
    // Lines before the first header are passed over without a message; a
    // backslash there still continues on the next line.
    while (line.code == LINE_TEXT || line.code == LINE_TABLE_LINE) {
        skip_blanks_continued(ctx, false);
        pass_text_lines(ctx);
        line = next_section_line(ctx);
    }
    while (line.code != LINE_EOF) {
        switch (line.code) {
        case LINE_TABLE_HEADER:
            if (!ctx.driver.start_seen) {
                report(ctx, msg::start_table_not_first);
                end_run(1);
            }
            note_symbol(ctx, SymbolKind::table_header, table_name(ctx, line.table), line.table);
            line = compile_table_body(ctx, line.table);
            break;
        case LINE_FORMAT_HEADER:
            note_symbol(ctx, SymbolKind::section, "FORMAT", line.code);
            line = parse_format_section(ctx);
            ctx.driver.format_seen = true;
            break;
        case LINE_EQU_HEADER:
            note_symbol(ctx, SymbolKind::section, "EQU", line.code);
            line = parse_equ_section(ctx);
            break;
        case LINE_DEF_HEADER:
            note_symbol(ctx, SymbolKind::section, "DEF", line.code);
            line = parse_def_section(ctx);
            break;
        case LINE_START_HEADER:
            note_symbol(ctx, SymbolKind::section, "START", line.code);
            line = read_start_table(ctx);
            break;
        default:
            report(ctx, msg::unexpected_input_line, ctx.lex.line_buffer + ctx.lex.cursor);
            // A START table cut short by such a line may still have lines
            // waiting for a chain: they are ended at the next header.
            line = next_table_line(ctx);
            break;
        }
    }
}

void print_banner(Context& ctx) {
    print_banner_lines(ctx, title_lines, static_cast<int>(std::size(title_lines)), true);
    print_banner_lines(ctx, notice_lines, static_cast<int>(std::size(notice_lines)), false);
    ctx.sink->text("\n");
    ctx.sink->flush();
}

int compile(Context& ctx, const std::vector<std::string>& args, const Host& host) {
    const CommandLine command = parse_command_line(args);
    if (command.help) {
        ctx.sink->text(help_text(command.program_path));
        return 0;
    }
    if (command.version) {
        ctx.sink->text(name_and_version);
        return 0;
    }
    if (!command.quiet) print_banner(ctx);
    if (!command.well_formed) {
        ctx.sink->error_text(usage_line(command.program_path));
        return 1;
    }
    const std::string& program_path = command.program_path;
    ctx.driver.lint = command.lint;
    ctx.driver.input_name = derive_input_name(command.description);
    ctx.driver.output_name = command.output_path ? *command.output_path : derive_output_name(ctx.driver.input_name);
    // The name the .dsc rule made, the file that would be opened.
    if (!open_input(ctx, ctx.driver.input_name)) {
        report(ctx, msg::cannot_find_input_file, ctx.driver.input_name.c_str());
        return 1;
    }
    FileImageTarget file(template_places(program_path, host.template_env, host.executable), program_path);
    return compile_description(ctx, file);
}

}  // namespace

int compile_description(Context& ctx, ImageTarget& target) {
    read_sections(ctx);

    if (!ctx.driver.format_seen) report(ctx, msg::missing_format_section);
    if (!ctx.driver.start_seen) report(ctx, msg::missing_start_table);
    if (ctx.diag.error_count != 0) return 1;
    if (ctx.driver.lint) run_lint_checks(ctx);
    // The tables are checked only once the template is read and the output
    // file created: a run that ends with error 2, 3 or 274 prints no table
    // warnings.
    target.open(ctx);
    check_tables(ctx);
    target.write(ctx);
    return ctx.diag.error_count == 0 ? 0 : 1;
}

int run_compilation(Context& ctx, const std::function<int(Context&)>& steps) {
    int code;
    try {
        code = steps(ctx);
    } catch (const RunStopped& stop) {
        code = stop.exit_code;
    }
    // After everything else the run printed, whether the file was written or not.
    for (const LintFinding& finding : ctx.lint.findings) ctx.sink->text(lint_line(ctx, finding));
    ctx.sink->flush();
    return code;
}

void print_banner_lines(Context& ctx, const char* const* texts, int count, bool centred) {
    for (int i = 0; i < count; ++i) {
        std::string text = texts[i];
        // An empty text centres to 40 blanks.
        if (centred) text.insert(0, (80 - text.size()) / 2, ' ');
        ctx.sink->text(text + "\n");
    }
}

// The last place in name of one of chars or of a separator that only this
// system has.
size_t last_of(const std::string& name, std::string chars) {
    for (char c : {'\\', ':'})
        if (is_system_separator(c)) chars += c;
    return find_last_char(name, chars);
}

std::string derive_input_name(const std::string& argument) {
    std::string name = argument;
    // The backward scan stops at a dot or a separator, or at the first
    // character whatever it is.
    size_t stop = last_of(name, "./");
    if (stop == std::string::npos || name[stop] != '.') name += ".dsc";
    return name;
}

std::string derive_output_name(const std::string& input_name) {
    size_t slash = last_of(input_name, "/:");
    std::string base = slash == std::string::npos ? input_name : input_name.substr(slash + 1);
    size_t dot = base.find('.');
    if (dot == std::string::npos) return base + ".dis";
    return base.substr(0, dot + 1) + "dis";
}

int run_dscc(const std::vector<std::string>& args, Sink& sink, const Host& host) {
    // The context is large; keep it off the stack.
    auto ctx = std::make_unique<Context>(sink);
    return run_compilation(*ctx, [&](Context& c) { return compile(c, args, host); });
}

int run_dscc(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const Host& host) {
    StreamConsoleSink console(out, err);
    return run_dscc(args, console, host);
}

}  // namespace dscc
