/*
 * Checks the table calls of a decoded image against the tables it holds. One pass takes each
 * distinct chain and records calls that find no body or whose fixed operand lies beyond the last
 * line. A second pass follows calls outward from the START chain and records the lookup and index
 * bodies it never meets. Both append to one list, which is sorted by image offset and then moved
 * out, so a Checker serves for one run and must not outlive the Dump it refers to.
 */
#include "disdump/check.h"

#include <algorithm>
#include <deque>
#include <set>

#include "disdump/render.h"

namespace disdump {

namespace {

// A table as chains call it: a lookup or index table by number, or the
// value table.
struct TableId {
    enum Kind { LOOKUP, INDEX, VALUE } kind = LOOKUP;
    int number = 0;
    // Orders by kind, then by number, so lookup table 3 and index table 3 are separate set
    // entries. The value table has number 0 throughout, which makes all its calls one entry.
    bool operator<(const TableId& o) const { return kind != o.kind ? kind < o.kind : number < o.number; }
};

class Checker {
public:
    explicit Checker(const Dump& d) : d_(d) {}

    std::vector<Finding> run() {
        // Every chain of the image once: lines share chains, even across tables.
        std::set<uint32_t> checked;
        for_each_chain([&](const Chain& c) {
            if (checked.insert(c.offset).second)
                for (const Command& cmd : c.commands) check_call(c, cmd);
        });
        unreached_tables();
        // Calls are found in table order and unreached bodies after them, so only this sort gives
        // image order. Findings with the same offset stay in the order they were found.
        std::stable_sort(findings_.begin(), findings_.end(),
                         [](const Finding& a, const Finding& b) { return a.offset < b.offset; });
        return std::move(findings_);
    }

private:
    const Dump& d_;
    std::vector<Finding> findings_;

    void add(Finding::Kind kind, uint32_t offset, const std::string& text) {
        findings_.push_back({kind, offset, text});
    }

    // Passes a chain once for each line that uses it, so f must drop repeats itself or not mind
    // them. Each line's chain pointer is followed without a test and must be set.
    template <class F>
    void for_each_chain(F f) const {
        f(d_.start.chain);
        for (const Table& t : d_.lookup_tables)
            for (const TableLine& l : t.lines) f(*l.chain);
        for (const Table& t : d_.index_tables)
            for (const TableLine& l : t.lines) f(*l.chain);
        if (d_.value_table)
            for (const TableLine& l : d_.value_table->lines) f(*l.chain);
    }

    // Leaves id as it was when the command calls no table, so id may be used only after true.
    static bool target_of(const Command& cmd, TableId& id) {
        switch (cmd.kind) {
            case Command::LOOKUP_CALL: id = {TableId::LOOKUP, cmd.table}; return true;
            case Command::INDEX_CALL: id = {TableId::INDEX, cmd.table}; return true;
            case Command::VALUE_CALL: id = {TableId::VALUE, 0}; return true;
            default: return false;
        }
    }

    // The number is the position in the directory's vector; one outside it gives null. VALUE must
    // be dealt with before coming here, because it would be looked up among the index tables.
    const Table* table(const TableId& id) const {
        const std::vector<Table>& tables = id.kind == TableId::LOOKUP ? d_.lookup_tables : d_.index_tables;
        return id.number >= 0 && static_cast<size_t>(id.number) < tables.size() ? &tables[id.number] : nullptr;
    }

    // The lines of a called table that has a body; null for none.
    const std::vector<TableLine>* body_lines(const TableId& id) const {
        if (id.kind == TableId::VALUE) return d_.value_table ? &d_.value_table->lines : nullptr;
        const Table* t = table(id);
        // A table whose body exists but has no lines gives a pointer to an empty vector, not null.
        return t && t->body != 0 ? &t->lines : nullptr;
    }

    void check_call(const Chain& chain, const Command& cmd) {
        TableId id;
        if (!target_of(cmd, id)) return;
        const std::string call = command_text(d_, cmd) + " in the chain at " + hex4(chain.offset) + " calls ";
        const std::string name = id.kind == TableId::VALUE    ? "the value table"
                                 : id.kind == TableId::LOOKUP ? "lookup table " + std::to_string(id.number)
                                                              : "index table " + std::to_string(id.number);
        const std::vector<TableLine>* lines = body_lines(id);
        if (!lines) {
            add(Finding::CALL_WITHOUT_BODY, cmd.offset, call + name + ", " + missing_body(id));
            return;
        }
        // Lines are picked from 0; a variable operand is known only when
        // the analyser runs.
        if (id.kind != TableId::LOOKUP && cmd.operand_type == 0x10 && cmd.operand_value >= lines->size())
            add(Finding::CALL_PAST_END, cmd.offset,
                call + "line " + std::to_string(cmd.operand_value + 1) + " of " + name + ", which has " +
                    count_text(lines->size(), "line"));
    }

    std::string missing_body(const TableId& id) const {
        if (id.kind == TableId::VALUE) return "but the image has none";
        if (id.kind == TableId::INDEX && d_.header.index_directory == 0) return "but the image has no index tables";
        // The caller found no body, so an entry that exists here must have body offset 0.
        if (table(id)) return "which is declared but not defined";
        const bool lookup = id.kind == TableId::LOOKUP;
        size_t count = lookup ? d_.lookup_tables.size() : d_.index_tables.size();
        return std::string("which the ") + (lookup ? "lookup" : "index") + " directory does not hold (" +
               count_text(count, "table") + ")";
    }

    // Disassembly begins with the START line and goes on into every table a
    // reached chain calls; a body it never gets to is dead.
    void unreached_tables() {
        // The first set holds the targets named by any chain, the second those met from START. A
        // table in the first alone is called only from dead bodies.
        std::set<TableId> called, reached;
        for_each_chain([&](const Chain& c) {
            TableId id;
            for (const Command& cmd : c.commands)
                if (target_of(cmd, id)) called.insert(id);
        });
        std::deque<const Chain*> queue{&d_.start.chain};
        while (!queue.empty()) {
            const Chain* c = queue.front();
            queue.pop_front();
            TableId id;
            for (const Command& cmd : c->commands) {
                // Entering the table before its lines are queued ends cycles: if A calls B and B
                // calls A, A is not expanded again.
                if (!target_of(cmd, id) || !reached.insert(id).second) continue;
                if (const std::vector<TableLine>* lines = body_lines(id))
                    for (const TableLine& l : *lines) queue.push_back(l.chain.get());
            }
        }
        for (TableId::Kind kind : {TableId::LOOKUP, TableId::INDEX}) {
            const std::vector<Table>& tables = kind == TableId::LOOKUP ? d_.lookup_tables : d_.index_tables;
            for (const Table& t : tables) {
                TableId id{kind, t.number};
                // If table 6 calls table 5 and nothing calls 6, both are reported: 6 as called by
                // no chain, 5 as called only from tables that are not reached. A dead table that
                // calls itself gets the second wording too.
                if (t.body == 0 || reached.count(id)) continue;
                std::string name = kind == TableId::LOOKUP ? "lookup table " + std::to_string(t.number) + " (LT"
                                                           : "index table " + std::to_string(t.number) + " (IT";
                add(Finding::UNREACHED_TABLE, t.body,
                    "the body of " + name + std::to_string(t.number) + ") is not reached: " +
                        (called.count(id) ? "only tables that are not reached call it" : "no chain calls it"));
            }
        }
    }
};

}  // namespace

std::vector<Finding> check_image(const Dump& d) { return Checker(d).run(); }

const char* finding_kind_name(Finding::Kind kind) {
    switch (kind) {
        case Finding::CALL_PAST_END: return "call_past_end";
        case Finding::CALL_WITHOUT_BODY: return "call_without_body";
        case Finding::UNREACHED_TABLE: return "unreached_table";
    }
    return "?";
}

}  // namespace disdump
