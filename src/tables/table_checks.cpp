/*
 * Checks the lookup and index tables as a whole and reports what shows only after the last line is
 * read. check_tables passes each lookup body to check_duplicate_conditions and marks its number,
 * then holds those marks and the index start slots against the declared counts.
 */
#include "tables/table_checks.h"

#include <algorithm>

#include "base/diagnostics.h"
#include "declarations/table_declarations.h"
#include "tables/entries.h"

namespace dscc {

void check_tables(Context& ctx) {
    const TableState& t = ctx.tables;
    bool defined[MAX_TABLES_PER_KIND] = {};
    for_each_lookup_body(t, [&](const LookupBody& body) {
        check_duplicate_conditions(ctx, body.first, body.end, body.number);
        // A body numbered outside the array still has its duplicates checked; it just sets no
        // mark.
        if (body.number >= 0 && body.number < MAX_TABLES_PER_KIND) defined[body.number] = true;
    });
    for (int n = 0; n < ctx.decl.lookup_table_count && n < MAX_TABLES_PER_KIND; ++n)
        if (!defined[n]) report(ctx, msg::lookup_table_not_defined, table_name(ctx, LOOKUP_TABLE_BASE + n));

    int declared = ctx.decl.index_table_count < MAX_INDEX_TABLES ? ctx.decl.index_table_count : MAX_INDEX_TABLES;
    // The count starts at 1, so 1 here means no index entry was counted.
    if (declared > 0 && t.index_entry_count == 1) report(ctx, msg::no_index_tables_defined);
    for (int n = 0; n < declared; ++n)
        if (t.index_table_start[n] == 0)
            report(ctx, msg::index_table_not_defined, table_name(ctx, INDEX_TABLE_BASE + n));
}

void check_duplicate_conditions(Context& ctx, int first, int end, int table_number) {
    const TableState& t = ctx.tables;
    // The ordinals count from first; only the slots walked are kept inside the array.
    int from = std::max(first, 1);
    end = std::min(end, LOOKUP_ENTRY_SLOTS);
    const char* name = table_name(ctx, LOOKUP_TABLE_BASE + table_number);
    for (int i = from; i < end; ++i) {
        for (int j = i + 1; j < end; ++j) {
            const LookupEntry& a = t.lookup_entries[i];
            const LookupEntry& b = t.lookup_entries[j];
            // finish_relational_condition gives equal strings one slot, so numbers are compared
            // here.
            if (a.relation != b.relation || a.pattern != b.pattern) continue;
            // Found once the input is read: no line number, and not counted.
            report_found_after_input(
                ctx, msg::duplicate_conditions_in_lookup_table.id,
                message_text(msg::duplicate_conditions_in_lookup_table, i - first + 1, j - first + 1, name));
        }
    }
}

}  // namespace dscc
